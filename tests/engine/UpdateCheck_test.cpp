/*
 * Tests the check for a newer program version: first its rules on version numbers, intervals and
 * addresses as plain calls, then whole checks against a local HTTPS server that hands out small
 * XML version files. A check takes its base address from the scoped program options, fetches the
 * file below it and reports through a host object, here one that records what it was asked to do.
 * The options must be in place before CheckForUpdate runs, and the server's CA file must be set
 * before the fetch.
 */
#include "engine/QXHttpsFetch.h"
#include "engine/QXUpdateCheck.h"
#include "platform/AppServices.h"
#include "support/HttpsServer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

using namespace qxtest;

namespace {

constexpr std::int64_t kDay = 86400;

// Answers the check from its flags and keeps what the check asks of it. By default there is a
// document, a connection and a user who accepts, so a test sets only what differs. A new offer
// replaces the one before, while opened addresses pile up, so a second opening would show in the
// comparison.
class RecordingHost : public QXUpdateCheckHost {
public:
    bool document = true;
    bool connected = true;
    bool accept = true;
    int timerStops = 0;
    std::vector<std::string> offered;   // version, features
    std::vector<std::string> opened;

    bool HasDocument() override { return document; }
    bool IsConnected() override { return connected; }
    void StopUpdateCheckTimer() override { ++timerStops; }
    bool OfferNewVersion(const std::string& v, const std::string& f) override {
        offered = {v, f};
        return accept;
    }
    bool OpenUrlInBrowser(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

QXProgramOptions OptionsFor(const std::string& updateUrl) {
    QXProgramOptions o;
    o.ConnType = 0;
    o.UpdateUrl = updateUrl;
    // Starts at 0 so that a test can tell whether the check has stamped it.
    o.VersionUpdated = 0;
    return o;
}

// The features hold a backslash and an n, not a line break; the offer is expected to carry the
// same two characters on.
const char* kNewer =
    "<?xml version=\"1.0\"?><qx><product version=\"7.5\"><features>Faster\\nSafer</features>"
    "<download url=\"https://www.brindlecove.example/new\"/></product></qx>";

} // namespace

TEST(UpdateCheckRules, IsNewerVersion) {
    struct Case { const char* candidate; bool newer; };
    // The results fit a comparison as decimal numbers that ignores outer white space and trailing
    // words: 7.01 is above 7.0, and "beta" without a number is not newer.
    const Case cases[] = {{" 7.0 ", false}, {"7.01", true}, {"6.9", false}, {"7.1 beta", true},
                          {"7.10", true}, {"beta", false}, {"", false}, {"\t8\n", true}};
    for (const Case& c : cases)
        EXPECT_EQ(QXUpdateCheck::IsNewerVersion("7.0", c.candidate), c.newer) << c.candidate;
    // As decimals 7.1 and 7.10 are equal, so neither is newer than the other.
    EXPECT_FALSE(QXUpdateCheck::IsNewerVersion("7.1", "7.10"));
}

TEST(UpdateCheckRules, IsUpdateCheckDue) {
    const std::int64_t now = 1'800'000'000;
    // With a last check of 0 the intervals 0 to 2 are due at once, but interval 3 is not due even
    // then.
    for (int interval : {0, 1, 2}) EXPECT_TRUE(QXUpdateCheck::IsUpdateCheckDue(now, 0, interval));
    EXPECT_FALSE(QXUpdateCheck::IsUpdateCheckDue(now, 0, 3));
    // Interval 1 is seven days, 0 is one day and 2 is thirty. The limit itself counts as due: with
    // interval 0, 86399 seconds since the last check are too few and 86400 are enough.
    EXPECT_FALSE(QXUpdateCheck::IsUpdateCheckDue(now, now - 7 * kDay + 3600, 1));
    EXPECT_TRUE(QXUpdateCheck::IsUpdateCheckDue(now, now - 7 * kDay, 1));
    EXPECT_FALSE(QXUpdateCheck::IsUpdateCheckDue(now, now - kDay + 1, 0));
    EXPECT_TRUE(QXUpdateCheck::IsUpdateCheckDue(now, now - kDay, 0));
    EXPECT_FALSE(QXUpdateCheck::IsUpdateCheckDue(now, now - 29 * kDay, 2));
    EXPECT_TRUE(QXUpdateCheck::IsUpdateCheckDue(now, now - 30 * kDay, 2));
}

TEST(UpdateCheckRules, Address) {
    EXPECT_EQ(QXUpdateCheck::BuildUpdateAddress("https://h/d"), "https://h/d/qx_pro_version.xml");
    EXPECT_EQ(QXUpdateCheck::BuildUpdateAddress("https://h/d/"), "https://h/d/qx_pro_version.xml");
    QXScopedProgramOptions o(OptionsFor(""));
    EXPECT_TRUE(QXHttpsFetch::IsHttpsUrl(QXUpdateCheck::GetUpdateBase()));
    EXPECT_FALSE(QXHttpsFetch::IsHttpsUrl("http://h/"));
    // The right scheme is not enough, a host must follow it. The scheme may be in capitals, as the
    // next case shows.
    EXPECT_FALSE(QXHttpsFetch::IsHttpsUrl("https:///x"));
    EXPECT_TRUE(QXHttpsFetch::IsHttpsUrl("HTTPS://h"));
}

class UpdateServer : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<HttpsServer>(root_.str());
        ASSERT_TRUE(server_->ok()) << server_->error();
        // Set by a static call, so it is not tied to the life of this fixture; TearDown replaces
        // it, or later tests would go on with this server's CA.
        QXHttpsFetch::SetTrustedCaFile(server_->CaFile());
    }
    void TearDown() override { QXHttpsFetch::SetTrustedCaFile(""); }
    // The folder becomes the path of the base address: a file served in "d" is the one a check
    // with the base Url("/d") asks for.
    void Serve(const std::string& folder, const std::string& body) {
        std::filesystem::create_directories(root_.path() / folder);
        WriteFile(root_.path() / folder / "qx_pro_version.xml", body);
    }
    TempDir root_;
    std::unique_ptr<HttpsServer> server_;
};

TEST_F(UpdateServer, NewVersionFoundAcceptedAndDeclined) {
    Serve("d", kNewer);
    for (bool accept : {false, true}) {
        QXScopedProgramOptions o(OptionsFor(server_->Url("/d")));
        RecordingHost host;
        host.accept = accept;
        QXUpdateCheck check;
        bool found = false;
        const auto out = check.CheckForUpdate(host, false, &found);
        EXPECT_EQ(out, accept ? QXUpdateCheck::Outcome::Accepted : QXUpdateCheck::Outcome::Declined)
            << check.GetLastError();
        // Tells that a newer version exists, whatever the user answers, so it is true for a
        // declined offer too.
        EXPECT_TRUE(found);
        EXPECT_EQ(host.offered, (std::vector<std::string>{"7.5", "Faster\\nSafer"}));
        EXPECT_EQ(host.timerStops, 1);
        if (accept) {
            EXPECT_EQ(host.opened, std::vector<std::string>{"https://www.brindlecove.example/new"});
            // The clock is read after the check has stored its time, so the stamp may lie a little
            // behind; five seconds are allowed. A declined offer leaves the stamp at 0.
            EXPECT_GE(GetOptVersionUpdated(), static_cast<std::int64_t>(std::time(nullptr)) - 5);
        } else {
            EXPECT_TRUE(host.opened.empty());
            EXPECT_EQ(GetOptVersionUpdated(), 0);
        }
    }
}

TEST_F(UpdateServer, OutcomesWithoutOffer) {
    Serve("same", "<product version=\"7.0\"><download url=\"https://h/\"/></product>");
    Serve("bad", "<product version=");
    // The padding is 2 << 20, or 2097152, spaces. Version 9 would be newer, so the expected
    // FetchFailed shows that the size ends the check before the version is judged.
    Serve("big", "<product version=\"9\">" + std::string(2 << 20, ' ') + "</product>");
    Serve("exe", "<product version=\"9\"><download url=\"file:///bin/sh\"/></product>");
    RefusingPort down;
    struct Case {
        std::string base;
        QXUpdateCheck::Outcome outcome;
        bool found;
    };
    const Case cases[] = {
        {server_->Url("/same/"), QXUpdateCheck::Outcome::NotNewer, false},
        {server_->Url("/bad"), QXUpdateCheck::Outcome::BadFile, false},
        {server_->Url("/missing"), QXUpdateCheck::Outcome::FetchFailed, false},
        {server_->Url("/big"), QXUpdateCheck::Outcome::FetchFailed, false},
        {"https://127.0.0.1:" + std::to_string(down.port()) + "/d", QXUpdateCheck::Outcome::FetchFailed, false},
        // The same file over plain http is never fetched.
        {server_->PlainUrl("/same"), QXUpdateCheck::Outcome::FetchFailed, false},
        // Accepted, but a download address that is no web address is not opened.
        {server_->Url("/exe"), QXUpdateCheck::Outcome::Accepted, true},
    };
    for (const Case& c : cases) {
        QXScopedProgramOptions o(OptionsFor(c.base));
        RecordingHost host;
        QXUpdateCheck check;
        // Starts as true so that the cases expecting false prove that the check writes it.
        bool found = true;
        EXPECT_EQ(check.CheckForUpdate(host, false, &found), c.outcome) << c.base;
        EXPECT_EQ(found, c.found) << c.base;
        EXPECT_TRUE(host.opened.empty()) << c.base;
    }
}

TEST_F(UpdateServer, UntrustedCertificateFails) {
    Serve("d", kNewer);
    // Takes back the trust given in SetUp while the server and its newer file stay as they are, so
    // the certificate decides the outcome.
    QXHttpsFetch::SetTrustedCaFile("");
    QXScopedProgramOptions o(OptionsFor(server_->Url("/d")));
    RecordingHost host;
    QXUpdateCheck check;
    EXPECT_EQ(check.CheckForUpdate(host, false), QXUpdateCheck::Outcome::FetchFailed);
    EXPECT_TRUE(host.offered.empty());
}

// One host serves both calls, so timerStops adds up. It stays 0 without a document and reaches 1
// when offline: the document is asked for before the timer is stopped, and a missing connection
// does not keep the timer running.
TEST(UpdateCheckHost, NoDocumentOrOfflineEndsEarly) {
    QXScopedProgramOptions o(OptionsFor("https://127.0.0.1:1/never"));
    RecordingHost host;
    host.document = false;
    QXUpdateCheck check;
    EXPECT_EQ(check.CheckForUpdate(host, false), QXUpdateCheck::Outcome::NoDocument);
    EXPECT_EQ(host.timerStops, 0);
    host.document = true;
    host.connected = false;
    EXPECT_EQ(check.CheckForUpdate(host, true), QXUpdateCheck::Outcome::Offline);
    EXPECT_EQ(host.timerStops, 1);
}
