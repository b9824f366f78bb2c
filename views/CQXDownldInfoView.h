#pragma once
// The Download Info tab: the form in a scroll area, so a tab smaller than
// the form's least size scrolls; a tab the form fits shows no scroll bars. Passes the frame's status records and row
// commands to the form.
#include "model/QXDownloadStatus.h"

#include <QWidget>

#include <memory>

class CQXDoc;
class CQXDownldInfo;
class QScrollArea;
class QXDocDownloadInfoHost;
class QXViewTexts;
struct QXDownloadInfoSkin;

class CQXDownldInfoView : public QWidget {
    Q_OBJECT
public:
    explicit CQXDownldInfoView(QWidget* parent = nullptr);
    ~CQXDownldInfoView() override;

    void SetDocument(CQXDoc* doc);
    int OnDownloadStatus(const QXDownloadStatus* records, std::size_t count);
    void OnStopSelectedFile();
    void OnShowSelectedFile();
    // Enabled state of both row commands.
    bool CanActOnSelectedFile() const;
    void ApplySkin(const QXDownloadInfoSkin& skin);
    void ApplyLanguage(const QXViewTexts& texts);

    CQXDownldInfo* GetForm() const { return m_form; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SyncScrollBars();

    QScrollArea* m_scroll;
    CQXDownldInfo* m_form;
    std::unique_ptr<QXDocDownloadInfoHost> m_host;
};
