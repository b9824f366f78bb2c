#pragma once
// "Contents": how the contents tree is built and shown, viewing and
// parsing switches.
#include "dialogs/CQXPrjPage.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CQXPrjPage3 : public CQXPrjPage {
    Q_OBJECT
public:
    explicit CQXPrjPage3(QWidget* parent);
    void Load(const QXSettingsForm& f) override;
    bool Store(QXSettingsForm& f) override;

private:
    void UpdateTreeFields();
    QCheckBox *m_init, *m_update, *m_showOnly, *m_onlyDownloaded, *m_extView, *m_extPrint;
    QCheckBox *m_pageBreak, *m_rename, *m_keepQuery, *m_fastParse, *m_errorPage;
    QRadioButton *m_expand, *m_collapse, *m_structure, *m_map, *m_all, *m_html;
    QLineEdit* m_count;
};
