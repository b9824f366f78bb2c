#pragma once
// "Download": simultaneous files, the five limits (sizes in MB and KB), the
// site login.
#include "dialogs/CQXPrjPage.h"

class QCheckBox;
class QLineEdit;

class CQXPrjPage2 : public CQXPrjPage {
    Q_OBJECT
public:
    explicit CQXPrjPage2(QWidget* parent);
    void Load(const QXSettingsForm& f) override;
    bool Store(QXSettingsForm& f) override;

private:
    void UpdateLimitFields();
    QLineEdit* m_connections;
    QCheckBox* m_on[5];    // disk, count, largest, smallest, time
    QLineEdit* m_value[5];
    QLineEdit* m_user;
    QLineEdit* m_password;
};
