/*
 * Base of the settings pages: it names a page after its dialog number and parses edit text into
 * numbers. On bad text a reader sets m_error, focuses the field and returns false, leaving the
 * target as it was.
 */
#include "dialogs/CQXPrjPage.h"

#include <QLineEdit>
#include <QLocale>

#include <climits>

CQXPrjPage::CQXPrjPage(int dialogId, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dlg_%1").arg(dialogId));
}

bool CQXPrjPage::ReadInteger(QLineEdit* edit, long long& out)
{
    bool ok = false;
    const long long v = edit->text().trimmed().toLongLong(&ok);
    if (!ok) {
        m_error = "Please enter an integer.";
        edit->setFocus();
        return false;
    }
    out = v;
    return true;
}

bool CQXPrjPage::ReadInteger(QLineEdit* edit, int& out)
{
    long long v = 0;
    if (!ReadInteger(edit, v))
        return false;
    // Out-of-range values are clamped and still count as success: 3000000000 is stored as
    // 2147483647.
    out = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    return true;
}

bool CQXPrjPage::ReadNumber(QLineEdit* edit, double& out)
{
    bool ok = false;
    // Numbers are typed with a '.' whatever the locale.
    const double v = QLocale::c().toDouble(edit->text().trimmed(), &ok);
    if (!ok) {
        m_error = "Please enter a number.";
        edit->setFocus();
        return false;
    }
    out = v;
    return true;
}
