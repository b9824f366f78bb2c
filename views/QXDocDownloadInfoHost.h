/*
 * Adapts a CQXDoc to the interface the view uses, so the view can work without knowing the
 * document class.
 */
#pragma once
// The Download Info view's host over the project document.
#include "views/QXDownloadInfoHost.h"

class CQXDoc;

class QXDocDownloadInfoHost : public QXDownloadInfoHost {
public:
    explicit QXDocDownloadInfoHost(CQXDoc* doc) : m_doc(doc) {}
    CQXDoc* GetDoc() const { return m_doc; }

    int GetFileLimit() const override;
    std::string GetDefaultPageName() const override;
    int GetDownloadSpeed() const override;
    void SetDownloadSpeed(int speed) override;
    bool IsDownloading() const override;
    void AbortConnection(int slot) override;
    void ShowFile(const std::string& url) override;

private:
    // Not owned; the document must outlive its use through this host.
    CQXDoc* m_doc;
};
