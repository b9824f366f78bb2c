/*
 * Routes help requests from dialogs to one handler shared by the whole program; until SetHandler
 * has run, Show does nothing and returns false.
 */
#include "dialogs/QXDialogHelp.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QShortcut>

namespace {
QXDialogHelp::Handler& Installed()
{
    static QXDialogHelp::Handler handler;
    return handler;
}
} // namespace

void QXDialogHelp::SetHandler(Handler handler) { Installed() = std::move(handler); }

bool QXDialogHelp::Show(int topic, QWidget* parent)
{
    if (!Installed())
        return false;
    Installed()(topic, parent);
    return true;
}

void QXDialogHelp::Attach(QDialog* dialog, QDialogButtonBox* box, TopicOf topicOf)
{
    // The handler is looked up at each request, so a dialog may be attached before one is
    // installed.
    auto show = [dialog, topicOf] { Show(topicOf(), dialog); };
    if (box)
        QObject::connect(box, &QDialogButtonBox::helpRequested, dialog, show);
    auto* f1 = new QShortcut(QKeySequence::HelpContents, dialog);
    QObject::connect(f1, &QShortcut::activated, dialog, show);
}

void QXDialogHelp::Attach(QDialog* dialog, QDialogButtonBox* box, int topic)
{
    Attach(dialog, box, [topic] { return topic; });
}
