/*
 * Shows the number of simultaneous downloads, five limits and the site login, and reads them back.
 * Each limit is a checkbox, a number and a unit, tied together by one index across kLimits, m_on,
 * m_value and the arrays in Load. Store parses the numbers first and takes the checkboxes and the
 * login only when all of them are readable.
 */
#include "dialogs/CQXPrjPage2.h"

#include "dialogs/QXDialogControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace {
struct Limit { int box; int field; const char* text; const char* unit; };
// Store addresses these rows by number: 0, 2 and 3 are read as decimals, 1 and 4 as integers. A
// change of order has to be repeated there and in Load.
constexpr Limit kLimits[5] = {
    {1040, 1028, "Max. Total Disk Space:", "MB"},
    {1038, 1027, "Max. Number of Files:", ""},
    {1039, 1029, "Max. File Size:", "KB"},
    {1043, 1030, "Min. File Size:", "KB"},
    {1041, 1042, "Max. Total Time:", "min"},
};

QString Number(double v) { return QLocale::c().toString(v, 'g', 15); }
} // namespace

CQXPrjPage2::CQXPrjPage2(QWidget* parent) : CQXPrjPage(146, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* speed = new QHBoxLayout;
    speed->addWidget(QXText(this, 0, tr("Number of files to download simultaneously (1-100):")), 1);
    m_connections = QXEdit(this, 1031);
    m_connections->setMaximumWidth(fontMetrics().averageCharWidth() * 8);
    speed->addWidget(m_connections);
    col->addLayout(speed);

    auto* limits = new QGroupBox(tr("Limits"), this);
    auto* grid = new QGridLayout(limits);
    for (int i = 0; i < 5; ++i) {
        m_on[i] = QXCheck(limits, kLimits[i].box, tr(kLimits[i].text));
        m_value[i] = QXEdit(limits, kLimits[i].field);
        grid->addWidget(m_on[i], i, 0);
        grid->addWidget(m_value[i], i, 1);
        grid->addWidget(new QLabel(tr(kLimits[i].unit), limits), i, 2);
        connect(m_on[i], &QCheckBox::toggled, this, [this] { UpdateLimitFields(); });
    }
    col->addWidget(limits);

    auto* login = new QGroupBox(tr("Login"), this);
    auto* lg = new QGridLayout(login);
    m_user = QXEdit(login, 1047);
    m_password = QXEdit(login, 1048);
    m_password->setEchoMode(QLineEdit::Password);
    lg->addWidget(new QLabel(tr("User ID:"), login), 0, 0);
    lg->addWidget(m_user, 0, 1);
    lg->addWidget(new QLabel(tr("Password:"), login), 1, 0);
    lg->addWidget(m_password, 1, 1);
    col->addWidget(login);
    col->addStretch();
}

void CQXPrjPage2::Load(const QXSettingsForm& f)
{
    m_connections->setText(QString::number(f.connections));
    const int on[5] = {f.diskLimitOn, f.fileCountLimitOn, f.largestOn, f.smallestOn, f.timeLimitOn};
    const QString values[5] = {Number(f.diskMB), QString::number(f.fileCount), Number(f.largestKB),
                               Number(f.smallestKB), QString::number(f.minutes)};
    for (int i = 0; i < 5; ++i) {
        m_on[i]->setChecked(on[i] != 0);
        m_value[i]->setText(values[i]);
    }
    m_user->setText(QString::fromStdString(f.user));
    m_password->setText(QString::fromStdString(f.password));
    // Needed even though the boxes are connected: one whose state did not change emits no signal.
    UpdateLimitFields();
}

bool CQXPrjPage2::Store(QXSettingsForm& f)
{
    m_error.clear();
    // Numbers of unticked limits are parsed too, so they are kept for later use. The chain stops
    // at the first unreadable field, whose message stays in m_error; the fields before it have
    // already been written to f.
    if (!ReadInteger(m_connections, f.connections) || !ReadNumber(m_value[0], f.diskMB) ||
        !ReadInteger(m_value[1], f.fileCount) || !ReadNumber(m_value[2], f.largestKB) ||
        !ReadNumber(m_value[3], f.smallestKB) || !ReadInteger(m_value[4], f.minutes))
        return false;
    f.diskLimitOn = m_on[0]->isChecked();
    f.fileCountLimitOn = m_on[1]->isChecked();
    f.largestOn = m_on[2]->isChecked();
    f.smallestOn = m_on[3]->isChecked();
    f.timeLimitOn = m_on[4]->isChecked();
    f.user = m_user->text().toStdString();
    f.password = m_password->text().toStdString();
    return true;
}

void CQXPrjPage2::UpdateLimitFields()
{
    // Disabling a field does not clear it, so ticking the limit again brings back the same number.
    for (int i = 0; i < 5; ++i)
        m_value[i]->setEnabled(m_on[i]->isChecked());
}
