#pragma once
// Puts the active language's texts on widgets and takes the built-in ones
// back when the language has none (or English is chosen again). Menus are
// keyed by command id ("cmd_<id>" actions; pop-ups numbered in menu order,
// the first -1, the next -2, ...); dialogs by their template id ("dlg_<id>")
// and control ids ("ctl_<id>"; OK and Cancel of a button box are 1 and 2).
// Installed on the application, it translates every dialog when it is
// shown and the open ones again after a language change. Texts written in
// code follow through QXTextTranslator.
#include <QList>
#include <QObject>

class QAction;
class QWidget;

class QXUiTranslator : public QObject {
    Q_OBJECT
public:
    static void Install();

    // Whether lookups go to the language file (UseLngFile on and open).
    static bool LanguageActive();
    static void TranslateMenu(const QList<QAction*>& actions, int menuId);
    static void TranslateDialog(QWidget* dialog);
    // Status prompt and tooltip of a command from the string table
    // ("prompt\ntooltip"), else from its translated text.
    static void TranslateCommandTips(QAction* action, int commandId);
    // The language's font override on a pane or view (its own font back
    // when there is none).
    static void ApplyLanguageFont(QWidget* widget);
    // Every open dialog again, and the texts of every window.
    static void TranslateOpenDialogs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit QXUiTranslator(QObject* parent) : QObject(parent) {}
};
