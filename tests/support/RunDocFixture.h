#pragma once
// The document of a download-run test: made fresh with the settings every
// run test uses, then run with a download type until the run ends.
#include "model/CQXDoc.h"
#include "platform/FrameChannel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qxtest {

class RunDocFixture : public ::testing::Test {
protected:
    // The document goes before the fixture's folders and servers.
    void TearDown() override { doc.reset(); }

    // A fresh document; the previous one goes first, so that the new one
    // becomes the current document (the file types are looked up in its
    // settings). With defaultSettings it starts from the program's defaults.
    void NewDoc(bool defaultSettings) {
        doc.reset();
        doc = std::make_unique<CQXDoc>();
        if (defaultSettings)
            CQXDoc::SetDefaultSettings(doc->m_settings);
        ASSERT_TRUE(doc->EnsureRootNode());
    }

    // One start address, files below folder, a 10 s time-out, no retries,
    // no level limit, workers that start at once.
    void SetRunSettings(const std::string& startUrl, int connections, const std::string& folder) {
        doc->m_settings.startUrls[0] = startUrl;
        doc->m_settings.startUrlCount = 1;
        doc->m_settings.downloadFolder = folder;
        doc->m_settings.connections = connections;
        doc->m_settings.timeout = 10;
        doc->m_settings.retries = 0;
        doc->m_settings.levelLimitOn = 0;
        doc->SetWorkerStartDelay(10);
    }

    // Runs from the first start address with the given type and waits up to
    // waitMs for the end.
    void RunToEnd(int type, int waitMs) {
        doc->SetDownloadType(type);
        ASSERT_TRUE(doc->StartUrlListDownload({doc->m_settings.startUrls[0]}, 1, nullptr));
        ASSERT_TRUE(doc->WaitForDownloadEnd(waitMs)) << "run did not end";
    }

    QXDiscardFrameChannel frame;
    QXScopedMainFrame scopedFrame{&frame};
    std::unique_ptr<CQXDoc> doc;
};

} // namespace qxtest
