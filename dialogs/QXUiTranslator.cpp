/*
 * Swaps the texts and fonts of menus and dialogs for those of the language file, and restores the
 * built-in ones. Object names carry the ids used for the lookup, and the built-in values are kept
 * as dynamic properties on the objects themselves, so no separate table has to follow their
 * lifetime. Install hooks an event filter into the application; a Show event then leads to
 * TranslateDialog, which walks the controls and sets the font. A language change runs the same
 * path for dialogs already open.
 */
#include "dialogs/QXUiTranslator.h"

#include "dialogs/QXLanguageHub.h"
#include "dialogs/QXTextTranslator.h"
#include "platform/AppServices.h"
#include "platform/LanguageFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// A valid value under the first three names means that the object now shows something other than
// its built-in state.
constexpr char kBuiltIn[] = "qxBuiltInText";
constexpr char kBuiltInTip[] = "qxBuiltInTip";
constexpr char kBuiltInFont[] = "qxBuiltInFont";
constexpr char kLinkUrl[] = "qxLinkUrl";

// Reads the number behind the prefix: "ctl_12" with "ctl_" gives 12. Another prefix or a rest that
// is not a number gives -1, which callers take as no id.
int IdOf(const QString& name, QLatin1String prefix)
{
    if (!name.startsWith(prefix))
        return -1;
    bool ok = false;
    const int id = name.mid(prefix.size()).toInt(&ok);
    return ok ? id : -1;
}

QString FromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Text of a menu item without its key name ("&Neu\tStrg+N" -> "&Neu").
QString MenuText(const std::string& text)
{
    QString t = FromUtf8(text);
    if (const qsizetype tab = t.indexOf(QLatin1Char('\t')); tab >= 0)
        t.truncate(tab);
    return t;
}

// Sets a translated text (the built-in one kept first) or takes the
// built-in one back; an object never translated is left as it is, so
// texts set at run time (recent files) survive.
template <typename Get, typename Set>
void Apply(QObject* o, const std::optional<QString>& text, Get get, Set set)
{
    const QVariant saved = o->property(kBuiltIn);
    if (text) {
        // Saved only on the first translation; on a second language get() would return the first
        // language's text.
        if (!saved.isValid())
            o->setProperty(kBuiltIn, get());
        set(*text);
    } else if (saved.isValid()) {
        set(saved.toString());
        // An invalid QVariant removes the property, so the next translation saves the text shown
        // at that time.
        o->setProperty(kBuiltIn, QVariant());
    }
}

void SetControlText(QWidget* w, const std::optional<QString>& text)
{
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // For a link, text() would return the whole anchor markup, so the bare words are kept in a
        // property of their own and the markup is built anew from them.
        const QString url = label->property(kLinkUrl).toString();
        if (!url.isEmpty()) {
            // A link keeps its address; only the words change.
            Apply(label, text, [label] { return label->property("qxLinkText").toString(); },
                  [label, url](const QString& t) {
                      label->setProperty("qxLinkText", t);
                      label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), t.toHtmlEscaped()));
                  });
            return;
        }
        Apply(label, text, [label] { return label->text(); }, [label](const QString& t) { label->setText(t); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        Apply(button, text, [button] { return button->text(); }, [button](const QString& t) { button->setText(t); });
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        Apply(group, text, [group] { return group->title(); }, [group](const QString& t) { group->setTitle(t); });
    }
}

std::optional<QString> DialogItem(int dialogId, int controlId)
{
    std::string t;
    // No active language and a missing entry both give nullopt, which makes Apply restore the
    // built-in text.
    if (QXUiTranslator::LanguageActive() && GetLanguageFile().GetDialogItemText(dialogId, controlId, t))
        return FromUtf8(t);
    return std::nullopt;
}

// Controls of one dialog, not those of a dialog page inside it.
void TranslateControls(QWidget* parent, int dialogId)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // A nested page has its own dialog id, and its control ids count only within that; its own
        // Show event translates it.
        if (!w || IdOf(w->objectName(), QLatin1String("dlg_")) >= 0)
            continue;
        if (const int ctl = IdOf(w->objectName(), QLatin1String("ctl_")); ctl >= 0)
            SetControlText(w, DialogItem(dialogId, ctl));
        if (auto* box = qobject_cast<QDialogButtonBox*>(w)) {
            // Only buttons without a name use ids 1 and 2; a named one gets its text through its
            // "ctl_" id when the recursion below enters the box.
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok); ok && ok->objectName().isEmpty())
                SetControlText(ok, DialogItem(dialogId, 1));
            if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel); cancel && cancel->objectName().isEmpty())
                SetControlText(cancel, DialogItem(dialogId, 2));
        }
        // Layout containers without an id are entered as well, with the dialog id unchanged, so
        // controls at any depth are reached.
        TranslateControls(w, dialogId);
    }
}

void ApplyFont(QWidget* dialog)
{
    QXLngFontRecord record;
    const bool active = QXUiTranslator::LanguageActive();
    if (active)
        GetLanguageFile().GetFileInfo(nullptr, &record, nullptr, nullptr, nullptr);
    const QVariant saved = dialog->property(kBuiltInFont);
    if (!active || CQXLng::IsDefaultFontRecord(record)) {
        if (saved.isValid()) {
            dialog->setFont(saved.value<QFont>());
            dialog->setProperty(kBuiltInFont, QVariant());
        }
        return;
    }
    // The record is applied to the built-in font, not to the one now set, so changes of language
    // do not add up.
    const QFont base = saved.isValid() ? saved.value<QFont>() : dialog->font();
    if (!saved.isValid())
        dialog->setProperty(kBuiltInFont, base);
    QXLogFont lf;
    lf.faceName = base.family().toStdString();
    // Negative, as a Windows LOGFONT gives a character height in pixels; abs below turns it back.
    lf.height = -QFontInfo(base).pixelSize();
    lf.weight = base.weight();
    const int height = lf.height;
    CQXLng::ApplyFontRecord(lf, record, QApplication::font("QMessageBox").family().toStdString());
    QFont f = base;
    f.setFamily(QString::fromStdString(lf.faceName));
    // The size is set only when the record changed it, so otherwise a size given in points stays
    // as it was. A height of -90 is limited to 72 pixels.
    if (lf.height != height && lf.height != 0)
        f.setPixelSize(std::clamp(std::abs(lf.height), 6, 72));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight, 100, 900)));
    dialog->setFont(f);
}

} // namespace

void QXUiTranslator::Install()
{
    static bool installed = false;
    // A call before the application object exists leaves the flag unset, so a later one can still
    // install.
    if (installed || !qApp)
        return;
    installed = true;
    auto* t = new QXUiTranslator(qApp);
    qApp->installEventFilter(t);
    QCoreApplication::installTranslator(new QXTextTranslator(qApp));
    connect(&QXLanguageHub::Instance(), &QXLanguageHub::LanguageChanged, t, &QXUiTranslator::TranslateOpenDialogs);
}

bool QXUiTranslator::LanguageActive()
{
    return GetOptUseLngFile() && GetLanguageFile().IsOpen();
}

void QXUiTranslator::TranslateMenu(const QList<QAction*>& actions, int menuId)
{
    int popups = 0;
    const bool active = LanguageActive();
    // Pop-ups take their number before their items, so nested pop-ups
    // never share one.
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& items) {
        for (QAction* a : items) {
            if (a->isSeparator())
                continue;
            QMenu* sub = a->menu();
            // The complement turns the counts 0, 1, 2 into -1, -2, -3, which cannot meet a command
            // id. The count must advance for untranslated pop-ups too, or later ones would get the
            // wrong key.
            const int key = sub ? ~popups++ : IdOf(a->objectName(), QLatin1String("cmd_"));
            std::string text;
            std::optional<QString> translated;
            if (active && (sub || key >= 0) &&
                GetLanguageFile().GetMenuItemText(menuId, key, text))
                translated = MenuText(text);
            Apply(a, translated, [a] { return a->text(); }, [a](const QString& t) { a->setText(t); });
            // Must follow Apply: the tips are derived from the action's new text and from whether
            // its built-in text is saved.
            if (!sub && key >= 0)
                TranslateCommandTips(a, key);
            if (sub)
                walk(sub->actions());
        }
    };
    walk(actions);
}

void QXUiTranslator::TranslateCommandTips(QAction* action, int commandId)
{
    const QVariant saved = action->property(kBuiltInTip);
    std::string text;
    const bool fromStrings = LanguageActive() && GetLanguageFile().GetString(0, commandId, text);
    const bool translated = action->property(kBuiltIn).isValid();
    // Without a string and without a translated text the built-in status tip comes back, if one
    // was saved.
    if (!fromStrings && !translated) {
        if (saved.isValid()) {
            action->setStatusTip(saved.toString());
            action->setProperty(kBuiltInTip, QVariant());
        }
        return;
    }
    if (!saved.isValid())
        action->setProperty(kBuiltInTip, action->statusTip());
    // The fallback drops the mnemonic mark, so "&Save" gives "Save". Of a string with a line break
    // only the part before it becomes the status tip.
    QString prompt = fromStrings ? FromUtf8(text) : QString(action->text()).remove(QLatin1Char('&'));
    if (const qsizetype nl = prompt.indexOf(QLatin1Char('\n')); nl >= 0)
        prompt.truncate(nl);
    action->setStatusTip(prompt);
}

void QXUiTranslator::TranslateDialog(QWidget* dialog)
{
    const int id = IdOf(dialog->objectName(), QLatin1String("dlg_"));
    if (id < 0)
        return;
    std::string caption;
    std::optional<QString> title;
    if (LanguageActive() && GetLanguageFile().GetDialogCaption(id, caption))
        title = FromUtf8(caption);
    // Only a window has a title to set; an embedded page takes its font from its window through
    // Qt's inheritance.
    if (dialog->isWindow())
        Apply(dialog, title, [dialog] { return dialog->windowTitle(); },
              [dialog](const QString& t) { dialog->setWindowTitle(t); });
    TranslateControls(dialog, id);
    if (dialog->isWindow())
        ApplyFont(dialog);
}

void QXUiTranslator::ApplyLanguageFont(QWidget* widget)
{
    ApplyFont(widget);
}

void QXUiTranslator::TranslateOpenDialogs()
{
    // Hidden dialogs are passed over, because the event filter translates them when they are next
    // shown.
    for (QWidget* w : QApplication::allWidgets())
        if (w->isVisible() && w->objectName().startsWith(QLatin1String("dlg_")))
            TranslateDialog(w);
    for (QWidget* w : QApplication::topLevelWidgets())
        QXTextTranslator::Translate(w);
}

bool QXUiTranslator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        // The cast is valid because isWidgetType was tested. Lookup by id comes first, then the
        // pass over the window's remaining texts.
        auto* w = static_cast<QWidget*>(watched);
        if (w->objectName().startsWith(QLatin1String("dlg_")))
            TranslateDialog(w);
        if (w->isWindow())
            QXTextTranslator::Translate(w);
    }
    return QObject::eventFilter(watched, event);
}
