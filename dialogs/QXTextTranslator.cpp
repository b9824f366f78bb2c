/*
 * Texts are translated along two paths that meet in Lookup. Qt calls translate for each tr(),
 * while Translate walks existing widgets and hands each of their texts to Swap. Lookup notes every
 * translation it gives in the shared map, and English reads that map to turn a text set through
 * tr() back into English. Swap also keeps an English and shown pair as properties on the object,
 * so running Translate again, in another language or none, starts from the English text.
 */
#include "dialogs/QXTextTranslator.h"

#include "platform/AppServices.h"
#include "views/CQXButList.h"
#include "views/CQXButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <QWizardPage>

#include <functional>
#include <mutex>

namespace {

// Set on objects whose text the id-based menus and dialogs translated.
constexpr char kIdText[] = "qxBuiltInText";
// Read on actions only, where it protects the status tip; the tooltip is swapped regardless.
constexpr char kIdTip[] = "qxBuiltInTip";

// Guards the map in Shown, as tr() may run on any thread. It isn't recursive, so neither English
// nor Lookup may be called while it is held.
std::mutex g_shownLock;

// Language texts shown, to their English texts: a text tr() gave in the
// language is known as English again when the language goes.
QHash<QString, QString>& Shown()
{
    static QHash<QString, QString> shown;
    return shown;
}

// A text not in the map is taken to be English already and comes back unchanged.
QString English(const QString& text)
{
    std::lock_guard<std::mutex> lock(g_shownLock);
    return Shown().value(text, text);
}

// One text of an object: its English text and the one last set are kept
// under key, so a text the code changed since is taken as new.
void Swap(QObject* o, const QString& key, const QString& current, const std::function<void(const QString&)>& set)
{
    // The key separates the texts of one object, so a tab bar can hold a pair for "tab0" and
    // another for "tab1".
    const QByteArray en = ("qxEn_" + key).toLatin1();
    const QByteArray shown = ("qxShown_" + key).toLatin1();
    const QVariant lastSet = o->property(shown.constData());
    // If the object still shows what was last set, its own stored English is used; it stays right
    // even when the map's entry was replaced. Say "Open" was shown as "Ouvrir": with the language
    // gone, Lookup finds nothing and "Open" is set again. Had the code set "Close" meanwhile, the
    // mismatch would send "Close" through English instead.
    QString english = lastSet.isValid() && lastSet.toString() == current ? o->property(en.constData()).toString()
                                                                         : English(current);
    const QString language = QXTextTranslator::Lookup(english);
    const QString target = language.isEmpty() ? english : language;
    if (target != current)
        set(target);
    // Objects that never had a translation get no properties. Those that had one are updated even
    // when they return to English, so the next call compares with the right text.
    if (!language.isEmpty() || lastSet.isValid()) {
        o->setProperty(en.constData(), english);
        o->setProperty(shown.constData(), target);
    }
}

void TranslateAction(QAction* a)
{
    if (a->isSeparator())
        return;
    if (!a->property(kIdText).isValid())
        Swap(a, QStringLiteral("text"), a->text(), [a](const QString& t) { a->setText(t); });
    Swap(a, QStringLiteral("tip"), a->toolTip(), [a](const QString& t) { a->setToolTip(t); });
    if (!a->property(kIdTip).isValid())
        Swap(a, QStringLiteral("status"), a->statusTip(), [a](const QString& t) { a->setStatusTip(t); });
    // Submenu actions are reached through their menus. Meeting an action twice does no harm: the
    // second Swap finds its target already shown.
    if (QMenu* sub = a->menu())
        for (QAction* item : sub->actions())
            TranslateAction(item);
}

// A tool button showing its action's text: the action is translated.
bool FollowsAction(QAbstractButton* button)
{
    auto* tool = qobject_cast<QToolButton*>(button);
    return tool && tool->defaultAction();
}

void TranslateWidget(QWidget* w)
{
    const bool idText = w->property(kIdText).isValid();
    // Other widgets don't show their window title, so it is left alone there.
    if (w->isWindow() || qobject_cast<QDockWidget*>(w)) {
        if (!idText)
            Swap(w, QStringLiteral("title"), w->windowTitle(), [w](const QString& t) { w->setWindowTitle(t); });
    }
    if (auto* label = qobject_cast<QLabel*>(w); label && !idText && !label->property("qxLinkUrl").isValid())
        Swap(w, QStringLiteral("text"), label->text(), [label](const QString& t) { label->setText(t); });
    else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !idText && !FollowsAction(button))
        Swap(w, QStringLiteral("text"), button->text(), [button](const QString& t) { button->setText(t); });
    else if (auto* group = qobject_cast<QGroupBox*>(w); group && !idText)
        Swap(w, QStringLiteral("text"), group->title(), [group](const QString& t) { group->setTitle(t); });
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        Swap(w, QStringLiteral("placeholder"), edit->placeholderText(),
             [edit](const QString& t) { edit->setPlaceholderText(t); });
    else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
        // Items are keyed by position. If one is inserted, the later texts no longer match their
        // stored pairs, and Swap falls back to the map for them. Editable combo boxes are left
        // out, since their text can be the user's.
        for (int i = 0; i < combo->count(); ++i)
            Swap(w, QStringLiteral("item%1").arg(i), combo->itemText(i),
                 [combo, i](const QString& t) { combo->setItemText(i, t); });
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        // findChildren also returns the tab bar inside a QTabWidget, so tab widgets need no branch
        // of their own.
        for (int i = 0; i < tabs->count(); ++i)
            Swap(w, QStringLiteral("tab%1").arg(i), tabs->tabText(i),
                 [tabs, i](const QString& t) { tabs->setTabText(i, t); });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        // Only the column headings are translated; the rows are left as they are.
        QTreeWidgetItem* header = tree->headerItem();
        for (int i = 0; header && i < header->columnCount(); ++i)
            Swap(w, QStringLiteral("column%1").arg(i), header->text(i),
                 [header, i](const QString& t) { header->setText(i, t); });
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < list->count(); ++i)
            Swap(w, QStringLiteral("item%1").arg(i), list->item(i)->text(),
                 [list, i](const QString& t) { list->item(i)->setText(t); });
    } else if (auto* buttons = qobject_cast<CQXButList*>(w)) {
        for (int i = 0; i < buttons->GetCount(); ++i) {
            CQXButton* b = buttons->GetButton(i);
            // The pair is kept on the list widget under the button's index, not on the button.
            Swap(w, QStringLiteral("item%1").arg(i), b->GetRawCaption(), [b](const QString& t) { b->SetCaption(t); });
        }
    } else if (auto* page = qobject_cast<QWizardPage*>(w)) {
        Swap(w, QStringLiteral("pageTitle"), page->title(), [page](const QString& t) { page->setTitle(t); });
        Swap(w, QStringLiteral("subTitle"), page->subTitle(), [page](const QString& t) { page->setSubTitle(t); });
    }
    // The second test lets a tooltip that was translated and then cleared by the code still reach
    // Swap, which updates the stored pair.
    if (!w->toolTip().isEmpty() || w->property("qxShown_tooltip").isValid())
        Swap(w, QStringLiteral("tooltip"), w->toolTip(), [w](const QString& t) { w->setToolTip(t); });
    for (QAction* a : w->actions())
        TranslateAction(a);
}

} // namespace

QString QXTextTranslator::translate(const char*, const char* sourceText, const char*, int) const
{
    // Context, disambiguation and count are ignored, so equal English texts get the same
    // translation everywhere. A null string makes Qt try the next translator and finally the
    // source text.
    return sourceText ? Lookup(QString::fromUtf8(sourceText)) : QString();
}

QString QXTextTranslator::Lookup(const QString& english)
{
    if (english.isEmpty())
        return {};
    std::string text;
    // Several ids can share one English text; the first that the language has a string for wins.
    for (int id : QxUiTextIds(english.toStdString()))
        if (LoadLanguageString(id, text)) {
            QString language = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            std::lock_guard<std::mutex> lock(g_shownLock);
            // When two English texts share a translation, the later insert replaces the earlier
            // one, so English returns the one looked up last.
            Shown().insert(language, english);
            return language;
        }
    return {};
}

void QXTextTranslator::Translate(QWidget* root)
{
    if (!root)
        return;
    // findChildren searches all levels below root but doesn't include root itself.
    TranslateWidget(root);
    for (QWidget* w : root->findChildren<QWidget*>())
        TranslateWidget(w);
}
