// Upload of a project to the phone app, against the scripted server: the
// status page, the information header, the multipart bodies and the ZIP
// batches, and a failed last batch reported as a failure.
#include "engine/DeviceUpload.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "offline/ExportJob.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "platform/QXZipArchive.h"
#include "platform/UiPrompts.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// A fixture method below has the same name, so code inside the tests must write ::Upload to mean
// this type. The bytes are the part's data without its multipart framing.
struct Upload {
    std::string info, contentType, fileName, bytes;
};

// The POSTs of the request log, in order.
std::vector<Upload> Uploads(const std::string& log) {
    std::vector<Upload> out;
    // The first request is found by its method, later ones by the blank line in front of it, which
    // the next line steps over. The search resumes behind the body, so body bytes that look like a
    // request are not counted.
    for (size_t at = log.find("POST "); at != std::string::npos; at = log.find("\r\n\r\nPOST ", at)) {
        if (log.compare(at, 5, "POST ") != 0) at += 4;
        const size_t bodyAt = log.find("BODY:", at);
        const std::string head = log.substr(at, bodyAt - at);
        auto header = [&](const std::string& name) {
            // The line break in the search text ties the name to the start of a header line. The 4
            // skipped below are that break plus the colon and space; a header that is absent gives
            // an empty string.
            const size_t h = head.find("\r\n" + name + ": ");
            if (h == std::string::npos) return std::string();
            const size_t v = h + name.size() + 4;
            return head.substr(v, head.find("\r\n", v) - v);
        };
        const size_t length = std::stoul(header("Content-Length"));
        // The body is cut by its declared length, because ZIP data may contain any byte sequence.
        const std::string body = log.substr(bodyAt + 5, length);
        Upload u;
        u.info = header("Quarrydex-Info");
        u.contentType = header("Content-Type");
        const std::string boundary = u.contentType.substr(u.contentType.find("boundary=") + 9);
        const std::string open = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file_name\"; filename=\"";
        EXPECT_EQ(body.compare(0, open.size(), open), 0) << body.substr(0, 200);
        const size_t nameEnd = body.find('"', open.size());
        u.fileName = body.substr(open.size(), nameEnd - open.size());
        // The blank line after the part's headers starts the data, which runs up to the closing
        // boundary checked below.
        const size_t data = body.find("\r\n\r\n", nameEnd) + 4;
        const std::string close = "\r\n--" + boundary + "--\r\n";
        EXPECT_EQ(body.compare(body.size() - close.size(), close.size(), close), 0);
        u.bytes = body.substr(data, body.size() - close.size() - data);
        out.push_back(u);
        at = bodyAt + 5 + length;
    }
    return out;
}

// Unpacks an archive to a map of entry name to content, so the order inside the archive does not
// matter. An archive that cannot be opened gives an empty map, which fails the caller's
// comparison.
std::map<std::string, std::string> ZipEntries(const std::string& bytes, const fs::path& scratch) {
    qxtest::WriteFile(scratch / "batch.zip", bytes);
    QXZipArchive zip;
    std::map<std::string, std::string> out;
    if (!zip.OpenForReading((scratch / "batch.zip").string())) return out;
    for (std::int64_t i = 0; i < zip.EntryCount(); ++i) {
        zip.ExtractToFile(i, (scratch / "entry").string());
        out[zip.EntryName(i)] = qxtest::ReadFile(scratch / "entry");
    }
    return out;
}

class DeviceUpload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(doc.EnsureRootNode());
        // The site has a subfolder of its own, which keeps the scratch files of ZipEntries out of
        // the download folder.
        doc.m_settings.downloadFolder = dir.str() + "/site/";
        // The line break would split the information header in two; the tests expect it dropped,
        // giving "MySite".
        doc.m_settings.title = "My\r\nSite";
        doc.m_settings.syncId = "sync-7";
        const std::vector<std::pair<std::string, std::string>> files = {
            {"index.html", "<html>home</html>"},
            {"a/one.png", std::string(600, '1')},
            {"a/two.png", std::string(600, '2')},
            {"b/three.css", std::string(600, '3')}};
        for (const auto& [rel, bytes] : files) {
            qxtest::WriteFile(dir.path() / "site" / rel, bytes);
            CQXDocNode* n = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_FILE, "http://h.example/" + rel);
            ASSERT_TRUE(n);
            n->SetLocalPath((dir.path() / "site" / rel).string());
        }
    }

    // Returns what RunExport returns: the tests expect 1 for success and 0 for failure.
    int Upload(const std::string& path) {
        QXExportJob job;
        job.type = QX_EXPORT_DEVICE;
        job.deviceAddress = server.Url(path);
        job.useBatches = 1;
        job.batchLimit = 1000;
        return doc.RunExport(job, nullptr, doc.CountExportTotal());
    }

    qxtest::TempDir dir;
    qxtest::ScriptServer server;
    QXScopedMainFrame quiet{nullptr};
    // Declared before scopedUi, which takes its address, and so destroyed after it.
    QXScriptedUiPrompts ui;
    QXScopedUiPrompts scopedUi{&ui};
    CQXDoc doc;
};

} // namespace

TEST_F(DeviceUpload, StatusPageTellsWhatTheAppTakes) {
    bool uploads = false, zips = false;
    ASSERT_TRUE(QueryDeviceUploadStatus(&doc, server.Url("/app"), uploads, zips));
    EXPECT_TRUE(uploads);
    EXPECT_TRUE(zips);
    // Either answer will do here: a failed query, or one that succeeds with uploads switched off.
    EXPECT_FALSE(QueryDeviceUploadStatus(&doc, server.Url("/nothing-here/"), uploads, zips) && uploads);
    EXPECT_EQ(ExtractTagText("<a>x</a><a>y</a>", "<a>", "</a>"), "x");
    EXPECT_EQ(ExtractTagText("<a>x", "<a>", "</a>"), "");
}

TEST_F(DeviceUpload, FirstFileAloneThenBatchesUpToTheLimit) {
    ASSERT_EQ(Upload("/app/"), 1);
    const std::vector<::Upload> ups = Uploads(server.RequestLog());
    ASSERT_EQ(ups.size(), 3u);
    EXPECT_EQ(ups[0].info, "project; title=MySite; project_sync_id=sync-7; starting_file=yes; intermediate_zip=no");
    EXPECT_EQ(ups[0].fileName, "index.html");
    EXPECT_EQ(ups[0].bytes, "<html>home</html>");
    EXPECT_EQ(ups[1].info, "project; title=MySite; project_sync_id=sync-7; starting_file=no; intermediate_zip=yes");
    EXPECT_EQ(ZipEntries(ups[1].bytes, dir.path()),
              (std::map<std::string, std::string>{{"a/one.png", std::string(600, '1')},
                                                  {"a/two.png", std::string(600, '2')}}));
    // The limit is 1000. The two files of folder a come to 600 + 600 = 1200 and still share an
    // archive, so the file that passes the limit goes into the batch and the next one opens a new
    // batch.
    EXPECT_EQ(ZipEntries(ups[2].bytes, dir.path()),
              (std::map<std::string, std::string>{{"b/three.css", std::string(600, '3')}}));
    EXPECT_NE(ups[1].fileName, ups[2].fileName);
    // The batches' temporary archives are gone.
    EXPECT_FALSE(fs::exists(GetPrivateTempFolder() + ups[1].fileName));
    EXPECT_TRUE(ui.MessageBoxTexts().empty());
}

TEST_F(DeviceUpload, FailedLastBatchIsAFailure) {
    // The third POST is the second batch: index.html goes first, then the archive of folder a,
    // then that of folder b.
    EXPECT_EQ(Upload("/app/failnth-3/"), 0);
    EXPECT_EQ(Uploads(server.RequestLog()).size(), 3u);
    EXPECT_EQ(ui.MessageBoxTexts(), std::vector<std::string>{"Failed to copy downloaded files to iPhone."});
}

TEST_F(DeviceUpload, FailedFileAsksAndNoEndsTheUpload) {
    // The answer is queued before the upload, since the question comes up inside it. After No, the
    // log must hold just the one failed POST.
    ui.PushMessageBoxAnswer(QX_IDNO);
    EXPECT_EQ(Upload("/app/failnth-1/"), 0);
    EXPECT_EQ(Uploads(server.RequestLog()).size(), 1u);
    ASSERT_EQ(ui.MessageBoxTexts().size(), 1u);
    // rfind from position 0 tests for a prefix, so whatever follows the HTTP code in the message
    // is left open.
    EXPECT_EQ(ui.MessageBoxTexts()[0].rfind("Failed to copy this file to the device (HTTP code: 500)", 0), 0u);
}
