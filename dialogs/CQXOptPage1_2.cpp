/*
 * Builds a page of proxy settings and moves them between its widgets and an options form. Load
 * fills the widgets and Store reads them back, refusing the whole page when a port does not parse.
 * The check box m_use, the caller's locked value and the remembered m_allowed together decide
 * whether the six text fields can be edited. Load resets m_allowed to true, so a caller that wants
 * it false has to call the two-argument EnableControls after Load.
 */
#include "dialogs/CQXOptPage1_2.h"

#include "dialogs/QXDialogControls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CQXOptPage1_2::CQXOptPage1_2(const QXOptionsServices* services, QWidget* parent)
    : CQXOptPage(213, services, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* proxy = new QGroupBox(tr("Proxy Server"), this);
    proxy->setObjectName(QStringLiteral("ctl_1170"));
    auto* grid = new QGridLayout(proxy);
    m_use = QXCheck(proxy, 1064, tr("Access the Internet using a Proxy server"));
    grid->addWidget(m_use, 0, 0, 1, 3);
    grid->addWidget(QXText(proxy, 1171, tr("Type:")), 1, 0);
    grid->addWidget(QXText(proxy, 1172, tr("Address of proxy server:")), 1, 1);
    grid->addWidget(QXText(proxy, 1173, tr("Port:")), 1, 2);
    m_http = QXEdit(proxy, 1065);
    m_httpPort = QXEdit(proxy, 1066);
    m_ftp = QXEdit(proxy, 1067);
    m_ftpPort = QXEdit(proxy, 1068);
    for (QLineEdit* port : {m_httpPort, m_ftpPort})
        port->setMaximumWidth(fontMetrics().averageCharWidth() * 9);
    grid->addWidget(QXText(proxy, 1174, tr("HTTP")), 2, 0);
    grid->addWidget(m_http, 2, 1);
    grid->addWidget(m_httpPort, 2, 2);
    grid->addWidget(QXText(proxy, 1175, tr("FTP")), 3, 0);
    grid->addWidget(m_ftp, 3, 1);
    grid->addWidget(m_ftpPort, 3, 2);
    grid->setColumnStretch(1, 1);
    col->addWidget(proxy);
    auto* auth = new QGroupBox(tr("Authentication (if needed)"), this);
    auth->setObjectName(QStringLiteral("ctl_1176"));
    auto* al = new QFormLayout(auth);
    m_user = QXEdit(auth, 1090);
    m_password = QXEdit(auth, 1091);
    m_password->setEchoMode(QLineEdit::Password);
    al->addRow(tr("User ID:"), m_user);
    al->addRow(tr("Password:"), m_password);
    col->addWidget(auth);
    col->addStretch();
    // The clicked signal comes from user clicks and not from setChecked, which is why Load has to
    // call EnableControls itself. A click can only arrive while m_use is enabled, so passing true
    // here leaves m_allowed as it was.
    connect(m_use, &QCheckBox::clicked, this, [this] { EnableControls(0, true); });
}

void CQXOptPage1_2::Load(const QXOptionsForm& f)
{
    m_use->setChecked(f.v.UseProxy);
    m_http->setText(QString::fromStdString(f.v.ProxyAddress));
    m_httpPort->setText(QString::number(f.v.ProxyPort));
    m_ftp->setText(QString::fromStdString(f.v.FtpProxyAddress));
    m_ftpPort->setText(QString::number(f.v.FtpProxyPort));
    m_user->setText(QString::fromStdString(f.v.ProxyUserID));
    m_password->setText(QString::fromStdString(f.v.ProxyPassword));
    EnableControls(0, true);
}

bool CQXOptPage1_2::Store(QXOptionsForm& f)
{
    int httpPort = 0, ftpPort = 0;
    // Both ports are parsed into locals before the form is touched, so a false return leaves f
    // unchanged. If the HTTP port fails, the FTP port is not read.
    if (!QXReadWholeNumber(m_httpPort, httpPort, m_error) || !QXReadWholeNumber(m_ftpPort, ftpPort, m_error))
        return false;
    f.v.UseProxy = m_use->isChecked();
    // Both addresses lose surrounding blanks, so " proxy " is stored as "proxy"; the user ID and
    // password are kept exactly as typed.
    f.v.ProxyAddress = m_http->text().trimmed().toStdString();
    f.v.ProxyPort = httpPort;
    f.v.FtpProxyAddress = m_ftp->text().trimmed().toStdString();
    f.v.FtpProxyPort = ftpPort;
    f.v.ProxyUserID = m_user->text().toStdString();
    f.v.ProxyPassword = m_password->text().toStdString();
    return true;
}

void CQXOptPage1_2::EnableControls(int locked, bool allowed)
{
    CQXOptPage::EnableControls(locked);
    // Kept for the one-argument overload, which passes it on again.
    m_allowed = allowed;
    m_use->setEnabled(allowed);
    const bool on = m_use->isChecked() && !locked && allowed;
    for (QLineEdit* e : {m_http, m_httpPort, m_ftp, m_ftpPort, m_user, m_password})
        e->setEnabled(on);
}
