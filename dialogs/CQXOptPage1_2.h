#pragma once
// "Proxy Server" tab: the HTTP and FTP proxies and their login. Disabled
// while the system's connection settings are chosen.
#include "dialogs/CQXOptPage.h"

class QCheckBox;
class QLineEdit;

class CQXOptPage1_2 : public CQXOptPage {
    Q_OBJECT
public:
    CQXOptPage1_2(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXOptionsForm& f) override;
    bool Store(QXOptionsForm& f) override;
    void EnableControls(int locked) override { EnableControls(locked, m_allowed); }
    void EnableControls(int locked, bool allowed);

private:
    QCheckBox* m_use;
    QLineEdit *m_http, *m_httpPort, *m_ftp, *m_ftpPort, *m_user, *m_password;
    bool m_allowed = true;
};
