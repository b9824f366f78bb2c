#pragma once
// "Advanced": the Download, File Filters, URL Filters, Other and Privacy
// tabs. Stores its tabs in tab order and shows the first that fails.
#include "dialogs/CQXPrjPage.h"

class QTabWidget;
class CQXPrjPage4_1;
class CQXPrjPage4_2;
class CQXPrjPage4_3;
class CQXPrjPage4_4;
class CQXPrjPage4_5;

class CQXPrjPage4 : public CQXPrjPage {
    Q_OBJECT
public:
    explicit CQXPrjPage4(QWidget* parent);
    void SetRecord(QXProjectSettings* record);
    void Load(const QXSettingsForm& f) override;
    bool Store(QXSettingsForm& f) override;
    void SetDownloadRunning(bool running) override;
    QTabWidget* Tabs() const { return m_tabs; }
    CQXPrjPage* Tab(int i) const;

private:
    void ApplyTabRules();
    QTabWidget* m_tabs;
    CQXPrjPage4_1* m_download;
    CQXPrjPage4_2* m_fileFilters;
    CQXPrjPage4_3* m_urlFilters;
    CQXPrjPage4_4* m_other;
    CQXPrjPage4_5* m_privacy;
};
