/*
 * Reads the tips from the Qt resources and runs the tip dialog modally, with a random number to
 * choose by. The start-up switch goes into the dialog and comes back through m_showAtStartup.
 */
#include "app/QXTipOfTheDay.h"

#include "app/QXWelcomePages.h"

#include "dialogs/CQXTipDlg.h"
#include "dialogs/QXTipModel.h"
#include "platform/AppServices.h"

#include <QFile>

#include <cstdlib>
#include <ctime>

std::vector<std::string> QXTipOfTheDay::LoadTips() {
    // The ":/qx" path can be opened only after the resources are registered.
    QXWelcomePages::InitResources();
    QFile f(QStringLiteral(":/qx/tips/tips.txt"));
    std::string text;
    if (f.open(QIODevice::ReadOnly)) text = f.readAll().toStdString();
    return QXTipModel::LoadTips(text);
}

bool QXTipOfTheDay::ShowTipsAtStartup(bool startup, QWidget* parent) {
    // Seeded at start-up only; a later call by command goes on with the same random sequence.
    if (startup && !GetCmdLineDownload()) std::srand(unsigned(std::time(nullptr)));
    if (!QXTipModel::ShouldShow(startup, GetCmdLineDownload(), GetOptShowTips())) return false;
    CQXTipDlg dlg(LoadTips(), unsigned(std::rand()), parent);
    dlg.m_showAtStartup = GetOptShowTips();
    dlg.exec();
    SetOptShowTips(dlg.m_showAtStartup);
    return true;
}
