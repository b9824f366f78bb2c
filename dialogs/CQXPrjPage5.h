#pragma once
// "Pro Settings": parser, script and Flash switches, export after download,
// download order.
#include "dialogs/CQXPrjPage.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

class CQXPrjPage5 : public CQXPrjPage {
    Q_OBJECT
public:
    explicit CQXPrjPage5(QWidget* parent);
    void Load(const QXSettingsForm& f) override;
    bool Store(QXSettingsForm& f) override;

private:
    void UpdateParserFields();
    QRadioButton *m_standard, *m_professional, *m_balanced, *m_recursive;
    QCheckBox *m_scripts, *m_events, *m_replace, *m_flash, *m_export, *m_imagesFirst;
    QPushButton* m_settings;
};
