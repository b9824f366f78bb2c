#pragma once
// Advanced, "Download" tab: level limits, update and conversion choices,
// download switches.
#include "dialogs/CQXPrjPage.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CQXPrjPage4_1 : public CQXPrjPage {
    Q_OBJECT
public:
    explicit CQXPrjPage4_1(QWidget* parent);
    void Load(const QXSettingsForm& f) override;
    bool Store(QXSettingsForm& f) override;
    // Offsite levels only when other servers can be reached; the report
    // box only while no download runs.
    void ApplyRules(bool offsiteAllowed);

private:
    void UpdateLevelFields();
    QCheckBox *m_levelsOn, *m_offsiteOn, *m_during;
    QLineEdit *m_levels, *m_offsite;
    QRadioButton* m_update[3];
    QRadioButton* m_convert[3];
    QCheckBox* m_box[8];
};
