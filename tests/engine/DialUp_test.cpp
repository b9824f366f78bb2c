// Dial-up through NetworkManager: a private D-Bus daemon started by the test
// with python3-dbusmock's NetworkManager template on it; both die with the
// test process, even when it crashes.
#include "engine/CQXRas.h"
#include "platform/AppServices.h"
#include "platform/EndActions.h"
#include "platform/QXNetworkManagerDialUp.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// In these tests connType 1 means dial-up is chosen and 0 means it is not; autoDisconn asks for a
// hang-up after the run.
QXProgramOptions DialUpOptions(int connType, const char* entry, int autoDisconn = 0) {
    QXProgramOptions o;
    o.ConnType = connType;
    o.RasEntry = entry;
    o.AutoDisconn = autoDisconn;
    return o;
}

// A private bus with NetworkManager (the mock) on it, one device and the
// connections "isp" (ppp), "Mobile" (gsm) and "Office" (wired, not dial-up).
class NetworkManagerBus : public ::testing::Test {
protected:
    // The order matters: the daemon must answer before the mock can claim its name on the bus, and
    // the mock must be present before connections can be added. The socket lies in the test's own
    // folder, so tests do not share a bus.
    void SetUp() override {
        address_ = "unix:path=" + dir_.str() + "/bus";
        ASSERT_TRUE(daemon_.Start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                                   "--address=" + address_},
                                  {}, dir_.str() + "/daemon.log", [&] { return Connect(); }))
            << qxtest::ReadFile(dir_.str() + "/daemon.log");
        QXNetworkManagerDialUp nm(address_);
        // The mock registers on the system bus; this variable points it to the private daemon
        // instead of the machine's real bus.
        ASSERT_TRUE(mock_.Start({"/usr/bin/python3", "-m", "dbusmock", "--template", "networkmanager"},
                                {"DBUS_SYSTEM_BUS_ADDRESS=" + address_}, dir_.str() + "/mock.log",
                                [&] { return nm.IsPresent(); }))
            << qxtest::ReadFile(dir_.str() + "/mock.log");
        ASSERT_TRUE(MockCall("AddEthernetDevice", "ssi", "mock_Ethernet1", "eth0", 30));
        AddConnection("isp", "ppp");
        AddConnection("Mobile", "gsm");
        AddConnection("Office", "802-3-ethernet");
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, so neither the connection nor the mock
        // outlives the bus it uses.
        sd_bus_flush_close_unref(bus_);
        mock_.Stop();
        daemon_.Stop();
    }

    // Serves as the daemon's readiness check and may run several times, so it first drops the
    // connection of an earlier attempt. It fails until the daemon listens on its socket.
    bool Connect() {
        sd_bus_flush_close_unref(bus_);
        bus_ = nullptr;
        if (sd_bus_new(&bus_) < 0) return false;
        sd_bus_set_address(bus_, address_.c_str());
        // Marks the peer as a bus daemon, so that sd-bus sends the greeting which gives the
        // connection its unique name; without it, calls could not be routed to the mock.
        sd_bus_set_bus_client(bus_, 1);
        return sd_bus_start(bus_) >= 0;
    }

    // The arguments go through C varargs, so their types must match sig exactly: "ssi" needs two C
    // strings and an int. A failure is recorded against the test and also returned.
    template <class... A> bool MockCall(const char* method, const char* sig, A... args) {
        sd_bus_error err = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(bus_, "org.freedesktop.NetworkManager", "/org/freedesktop",
                                         "org.freedesktop.DBus.Mock", method, &err, nullptr, sig, args...);
        // The message is null when the call failed without a D-Bus error reply, hence the empty
        // text.
        EXPECT_GE(r, 0) << method << ": " << (err.message ? err.message : "");
        sd_bus_error_free(&err);
        return r >= 0;
    }

    void AddConnection(const char* id, const char* type) {
        sd_bus_message* m = nullptr;
        ASSERT_GE(sd_bus_message_new_method_call(bus_, &m, "org.freedesktop.NetworkManager",
                                                 "/org/freedesktop/NetworkManager/Settings",
                                                 "org.freedesktop.NetworkManager.Settings", "AddConnection"),
                  0);
        // The argument is a dictionary of setting groups, each of them a dictionary of variants.
        // One group, "connection", is written, and the 3 below is its number of entries, each
        // given as key, variant type and value.
        sd_bus_message_open_container(m, 'a', "{sa{sv}}");
        sd_bus_message_open_container(m, 'e', "sa{sv}");
        sd_bus_message_append(m, "s", "connection");
        sd_bus_message_append(m, "a{sv}", 3, "id", "s", id, "type", "s", type, "uuid", "s",
                              (std::string("0000-") + id).c_str());
        sd_bus_message_close_container(m);
        sd_bus_message_close_container(m);
        sd_bus_error err = SD_BUS_ERROR_NULL;
        // A timeout of 0 selects the default of sd-bus.
        const int r = sd_bus_call(bus_, m, 0, &err, nullptr);
        EXPECT_GE(r, 0) << (err.message ? err.message : "");
        sd_bus_error_free(&err);
        sd_bus_message_unref(m);
    }

    qxtest::TempDir dir_;
    std::string address_;
    qxtest::ServerProcess daemon_;
    qxtest::ServerProcess mock_;
    sd_bus* bus_ = nullptr;
};

TEST_F(NetworkManagerBus, ListsDialsReadsStateAndHangsUp) {
    QXNetworkManagerDialUp nm(address_);
    nm.SetTimeouts(5s, 5s);
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(nm.ListEntries(names, error)) << error;
    // "Office" is missing because its type is neither ppp nor gsm.
    EXPECT_EQ(names, (std::vector<std::string>{"isp", "Mobile"}));

    // Entry names are matched without regard to case: the connection is stored as "isp".
    EXPECT_EQ(nm.GetLineState("ISP"), QXLineState::Down);
    // Hanging up a line that is down is an error with a text of its own, not a silent success.
    EXPECT_FALSE(nm.HangUp("isp", error));
    EXPECT_EQ(error, "the connection \"isp\" is not connected");
    ASSERT_TRUE(nm.Dial("ISP", error)) << error;
    EXPECT_EQ(nm.GetLineState("isp"), QXLineState::Up);
    EXPECT_EQ(nm.GetLineState("Mobile"), QXLineState::Down);
    ASSERT_TRUE(nm.HangUp("isp", error)) << error;
    EXPECT_EQ(nm.GetLineState("isp"), QXLineState::Down);

    EXPECT_FALSE(nm.Dial("Office", error));   // not a dial-up connection
    EXPECT_EQ(error, "no dial-up connection named \"Office\"");
}

TEST_F(NetworkManagerBus, RunDialsTheChosenEntryAndDiscHangsItUp) {
    QXNetworkManagerDialUp nm(address_);
    nm.SetTimeouts(5s, 5s);
    // The option spells the entry in lower case; the line that must come up is "Mobile".
    QXScopedProgramOptions opts(DialUpOptions(1, "mobile"));
    QXRecordingEndActionHost host;
    InstallEndActionHost(&host);
    CQXRas ras(&nm);
    ASSERT_TRUE(ras.IsAvailable());
    EXPECT_EQ(ras.GetEntryCount(), 2);

    EXPECT_TRUE(ras.DialIfNeeded());
    EXPECT_EQ(ras.TakeErrorText(), "");
    EXPECT_TRUE(ras.HasDialed());
    EXPECT_TRUE(ras.IsConnected());
    EXPECT_EQ(nm.GetLineState("Mobile"), QXLineState::Up);

    // "-D -DISC project": the switch decides, the countdown confirms.
    SetCommandLineFlags({true, true, false, true, false, "/p.qxp"});
    // The return value says that nothing went wrong, not that a line was hung up: the later calls
    // that leave the line up give true as well.
    EXPECT_TRUE(ras.HangUpIfNeeded(DecideEndActions(false, false)));
    // The host records the text as a template, with %d not yet filled in.
    EXPECT_EQ(host.Countdowns(), std::vector<std::string>{"5:Disconnecting in %d seconds"});
    EXPECT_EQ(nm.GetLineState("Mobile"), QXLineState::Down);
    EXPECT_FALSE(ras.IsConnected());

    // Without -DISC the line stays up.
    EXPECT_TRUE(ras.Dial("Mobile"));
    // The fourth flag is the one that differs from the call above, so it stands for -DISC.
    SetCommandLineFlags({true, true, false, false, false, "/p.qxp"});
    EXPECT_TRUE(ras.HangUpIfNeeded(DecideEndActions(false, false)));
    EXPECT_EQ(nm.GetLineState("Mobile"), QXLineState::Up);
    // Still the one countdown from before: with no hang-up planned, the user is not asked.
    EXPECT_EQ(host.Countdowns().size(), 1u);

    // A cancelled countdown keeps it up too.
    SetCommandLineFlags({true, true, false, true, false, "/p.qxp"});
    host.PushCountdownAnswer(false);
    EXPECT_TRUE(ras.HangUpIfNeeded(DecideEndActions(false, false)));
    EXPECT_EQ(nm.GetLineState("Mobile"), QXLineState::Up);

    // Flags and host are global, and the host is a local of this test, so both are reset before it
    // goes out of scope.
    SetCommandLineFlags({});
    InstallEndActionHost(nullptr);
}

TEST_F(NetworkManagerBus, ALineUpAlreadyIsNotDialedAgainNorHungUp) {
    QXNetworkManagerDialUp nm(address_);
    std::string error;
    // Dialed through the service and not through CQXRas, so to the CQXRas below the line is
    // someone else's.
    ASSERT_TRUE(nm.Dial("isp", error)) << error;
    QXScopedProgramOptions opts(DialUpOptions(1, "isp", 1));
    CQXRas ras(&nm);
    EXPECT_TRUE(ras.DialIfNeeded());
    EXPECT_FALSE(ras.HasDialed());
    // AutoDisconn is set and the line is up, yet it stays up, because HasDialed is false.
    EXPECT_TRUE(ras.HangUpIfNeeded(DecideEndActions(false, false)));
    EXPECT_EQ(nm.GetLineState("isp"), QXLineState::Up);
}

TEST_F(NetworkManagerBus, FailedDialIsReportedAndTheRunGoesOn) {
    QXNetworkManagerDialUp nm(address_);
    QXScopedProgramOptions opts(DialUpOptions(1, "gone"));
    CQXRas ras(&nm);
    EXPECT_FALSE(ras.DialIfNeeded());
    EXPECT_EQ(ras.TakeErrorText(), "no dial-up connection named \"gone\"");
    // Taking the error text clears it, so a failure is reported once.
    EXPECT_EQ(ras.TakeErrorText(), "");
    EXPECT_FALSE(ras.HasDialed());
}

// Without NetworkManager: not available, nothing dialed or hung up, no
// countdown, and the run goes on.
TEST(DialUp, ServiceMissingPath) {
    qxtest::TempDir dir;
    QXNetworkManagerDialUp none("unix:path=" + dir.str() + "/no-bus");
    CQXRas ras(&none);
    EXPECT_FALSE(ras.IsAvailable());
    EXPECT_EQ(ras.GetEntryCount(), 0);
    // The old entry shows that the list is emptied even when the call fails.
    std::vector<std::string> names{"stale"};
    EXPECT_FALSE(ras.GetEntryNames(names));
    EXPECT_TRUE(names.empty());
    QXScopedProgramOptions opts(DialUpOptions(1, "isp"));
    QXRecordingEndActionHost host;
    InstallEndActionHost(&host);
    // With no service, a run that wants dial-up still gets true and no error text, while the
    // explicit Dial below gives false.
    EXPECT_TRUE(ras.DialIfNeeded());
    EXPECT_EQ(ras.TakeErrorText(), "");
    EXPECT_FALSE(ras.Dial("isp"));
    EXPECT_FALSE(ras.HasDialed());
    QXEndActionPlan plan;
    plan.hangUp = true;
    EXPECT_TRUE(ras.HangUpIfNeeded(plan));
    EXPECT_FALSE(ras.HangUp("isp"));
    EXPECT_TRUE(host.Countdowns().empty());
    InstallEndActionHost(nullptr);
}

// The decisions, on a service that records: dial-up not chosen means no
// dial; hang-up only of what this program dialed, when the plan says so.
TEST(DialUp, DecisionsOnARecordingService) {
    QXRecordingDialUp rec;
    rec.SetEntries({"Work", "isp"});
    // An entry is named but the connection type is 0; the type alone must prevent the dial.
    QXScopedProgramOptions opts(DialUpOptions(0, "isp"));
    QXRecordingEndActionHost host;
    InstallEndActionHost(&host);
    CQXRas ras(&rec);
    EXPECT_TRUE(ras.DialIfNeeded());
    EXPECT_TRUE(rec.Dials().empty());
    QXEndActionPlan plan;
    plan.hangUp = true;
    // The plan asks for a hang-up, but nothing was dialed, so none may reach the service.
    EXPECT_TRUE(ras.HangUpIfNeeded(plan));
    EXPECT_TRUE(rec.HangUps().empty());

    InstallProgramOptions(DialUpOptions(1, "isp"));
    EXPECT_TRUE(ras.DialIfNeeded());
    EXPECT_EQ(rec.Dials(), std::vector<std::string>{"isp"});
    // A plan without hang-up must not make CQXRas forget that it dialed: the same line is hung up
    // by the next plan that asks for it.
    plan.hangUp = false;
    EXPECT_TRUE(ras.HangUpIfNeeded(plan));
    EXPECT_TRUE(rec.HangUps().empty());
    plan.hangUp = true;
    EXPECT_TRUE(ras.HangUpIfNeeded(plan));
    EXPECT_EQ(rec.HangUps(), std::vector<std::string>{"isp"});
    EXPECT_EQ(rec.GetLineState("isp"), QXLineState::Down);
    InstallEndActionHost(nullptr);
}

}  // namespace
