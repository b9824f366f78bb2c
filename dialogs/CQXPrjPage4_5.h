#pragma once
// Advanced, "Privacy" tab: encryption of the project and its files, with
// the password and its confirmation.
#include "dialogs/CQXPrjPage.h"

class QCheckBox;
class QLineEdit;

class CQXPrjPage4_5 : public CQXPrjPage {
    Q_OBJECT
public:
    explicit CQXPrjPage4_5(QWidget* parent);
    void Load(const QXSettingsForm& f) override;
    bool Store(QXSettingsForm& f) override;

private:
    void UpdatePasswordFields();
    QCheckBox *m_project, *m_files;
    QLineEdit *m_password, *m_confirm;
};
