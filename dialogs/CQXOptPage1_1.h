#pragma once
// "Connection Type" tab: broadband, modem or the system's settings, and the
// dial-up entry with its login. Without a dial-up service the modem choice
// and its fields stay disabled.
#include "dialogs/CQXOptPage.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

class CQXOptPage1_1 : public CQXOptPage {
    Q_OBJECT
public:
    CQXOptPage1_1(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXOptionsForm& f) override;
    bool Store(QXOptionsForm& f) override;
    void EnableControls(int locked) override;
    // 0 broadband, 1 modem, 2 the system's settings.
    int GetConnectionType() const;

private:
    void FillConnections(const QXOptionsForm& f);
    bool DialUpAvailable() const { return m_available; }
    QRadioButton *m_broadband, *m_modem, *m_system;
    QComboBox* m_entries;
    QLineEdit *m_user, *m_password;
    bool m_available = false;
};
