#pragma once
// Advanced, "Other" tab: browser identity, folder layout, preview, default
// page, referrer, time-out, retries and pause.
#include "dialogs/CQXPrjPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CQXPrjPage4_4 : public CQXPrjPage {
    Q_OBJECT
public:
    explicit CQXPrjPage4_4(QWidget* parent);
    void Load(const QXSettingsForm& f) override;
    bool Store(QXSettingsForm& f) override;
    void ApplyRules();

private:
    void UpdateAgentFields();
    void UpdateRetainBox();
    QComboBox* m_agent;
    QLineEdit *m_version, *m_own, *m_defaultPage, *m_referrer, *m_timeout, *m_retries, *m_pause;
    QRadioButton* m_dir[3];
    QCheckBox *m_retain, *m_detailed, *m_keepHtml;
    int m_versionValue = 0;
    std::string m_ownValue;
};
