/*
 * Builds the ribbon's widgets from a QXRibbonLayout and ties them to actions that the owner hands
 * over through Services. Build tears the old widgets down and makes the top row, the tabs and one
 * page of panels per category. Bind keeps a button in step with its action, and Run carries a
 * click or an edit back to it. Register records widgets by command for the lookups and the key
 * tips. FitPanels collapses panels when the bar is narrow. An application-wide event filter drives
 * the key tips, which point at live widgets and so must be hidden before a rebuild.
 */
#include "app/CQXRibbonBar.h"

#include "app/QXKeyTips.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int kRowsPerColumn = 3;
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;

QString Plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// "Home" with key tip "h" -> "&Home": Alt and the key open the category.
QString WithMnemonic(const QString& name, const QString& keys)
{
    if (keys.size() != 1)
        return name;
    // The first match wins whatever its case: "Download" with "o" becomes "D&ownload". A key that
    // the name lacks leaves it without a mnemonic.
    const int at = name.indexOf(keys, 0, Qt::CaseInsensitive);
    return at < 0 ? name : name.left(at) + QLatin1Char('&') + name.mid(at);
}

// The edit's number as the ribbon reads it: leading blanks skipped, digits
// up to the first other character; no digits gives 0.
int EditValue(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // strtol stops at the limits of long, which can be wider than int; the clamp keeps the cast
    // from changing the value, so 9999999999 becomes INT_MAX.
    const long v = std::strtol(bytes.constData(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// A title alone stays plain text. With a description both are escaped, since the tags make the
// tooltip rich text; the two-argument arg fills both places in one pass, so a "%2" inside the
// title is not replaced.
QString Tip(const QString& title, const QString& description)
{
    if (description.isEmpty())
        return title;
    return QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), description.toHtmlEscaped());
}

} // namespace

CQXRibbonBar::CQXRibbonBar(const QXRibbonLayout& layout, Services services, QWidget* parent)
    : QWidget(parent), m_layout(layout), m_services(std::move(services))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Key tips listen to every key of the window, whichever widget has focus.
    qApp->installEventFilter(this);
}

// The tips' badges belong to the window, which may outlive the bar.
CQXRibbonBar::~CQXRibbonBar() { HideKeyTips(); }

QString CQXRibbonBar::Text(int id) const
{
    return id > 0 && m_services.text ? m_services.text(id) : QString();
}

// Looks an icon name up in a strip. An unknown strip, an index outside it such as -1, or an empty
// name gives a null icon, which BuildElement answers with a text-only button.
QIcon CQXRibbonBar::Picture(int strip, int index) const
{
    const QXRibbonStrip* s = m_layout.Strip(strip);
    if (!s || index < 0 || index >= static_cast<int>(s->icons.size()))
        return {};
    const QString name = QString::fromStdString(s->icons[static_cast<size_t>(index)]);
    if (name.isEmpty())
        return {};
    return NamedPicture(name);
}

// Caches icons by name, so a name is resolved once. Names that start with ":/" are resources;
// others come from the icon theme with the generic picture as fallback. That fallback is itself a
// resource name, so the recursion ends after one step.
QIcon CQXRibbonBar::NamedPicture(const QString& name) const
{
    const auto [at, added] = m_pictures.try_emplace(name);
    if (added)
        at->second = name.startsWith(QLatin1String(":/"))
                         ? QIcon(name)
                         : QIcon::fromTheme(name, NamedPicture(QStringLiteral(":/qx/icons/generic.svg")));
    return at->second;
}

// Takes down what Build made and resets the pointers and lists that refer to it, so lookups find
// nothing until the next Build. Commands that the dying widgets still send are dropped, because
// Run returns while m_filling is set.
void CQXRibbonBar::Clear()
{
    m_filling = true;
    // Menus made by BuildMenu are children of the bar, not of m_content, so they are deleted by
    // hand. The application menu waits until after the loop: it owns its submenus, which are in
    // m_menus too, and deleting it here would leave menu->parent() reading freed memory.
    for (auto& [id, menu] : m_menus)
        if (id != m_layout.appButton.command && menu->parent() == this)
            delete menu;
    m_menus.clear();
    delete m_appMenu;
    m_appMenu = nullptr;
    delete m_content;
    m_content = nullptr;
    m_tabs = nullptr;
    m_pages = nullptr;
    m_appButton = nullptr;
    m_quickAccess.clear();
    m_elements.clear();
    m_panels.clear();
    m_filling = false;
}

// Rebuilds the whole bar. The key tips go first, as their badges and actions refer to widgets
// about to be deleted, and the current category is read before Clear removes the tab bar that
// knows it.
void CQXRibbonBar::Build()
{
    HideKeyTips();
    const int current = CurrentCategory();
    Clear();
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("ribbon_content"));
    layout()->addWidget(m_content);
    auto* v = new QVBoxLayout(m_content);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);

    auto* top = new QWidget(m_content);
    BuildTopRow(top);
    v->addWidget(top);
    auto* tabs = new QWidget(m_content);
    BuildTabRow(tabs);
    v->addWidget(tabs);

    m_pages = new QStackedWidget(m_content);
    m_pages->setObjectName(QStringLiteral("ribbon_pages"));
    // The window may be narrower than the panels: they collapse instead.
    m_pages->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (const QXRibbonCategory& c : m_layout.categories) {
        // The list for a category is added before BuildCategory runs, which takes its own index
        // from m_panels.size() - 1.
        m_panels.emplace_back();
        m_pages->addWidget(BuildCategory(c, m_panels.back()));
    }
    v->addWidget(m_pages);
    // Connected after the tabs were added, so the tab bar's first selection does not reach the
    // handler; the stacked widget starts on page 0 by itself.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_pages && index >= 0) {
            m_pages->setCurrentIndex(index);
            FitPanels();
        }
    });
    // CurrentCategory gives -1 on the first build, which becomes category 0. On a rebuild the
    // handler above moves the pages along with the tab.
    SetCurrentCategory(std::max(0, current));
    m_pages->setVisible(!m_minimized);
    FitPanels();
}

// ---- top row: application button and quick access toolbar ----

void CQXRibbonBar::BuildTopRow(QWidget* row)
{
    const QXRibbonAppButton& app = m_layout.appButton;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);

    m_appMenu = new QMenu(this);
    m_appMenu->setObjectName(QStringLiteral("ribbon_menu_%1").arg(app.command));
    m_appMenu->setTitle(Text(app.textId));
    // Filled here already, not just on opening: the quick access buttons below take their submenus
    // from m_menus, which this call fills in.
    FillApplicationMenu();
    connect(m_appMenu, &QMenu::aboutToShow, this, [this] {
        FillApplicationMenu();
        if (m_services.menuAboutToShow)
            m_services.menuAboutToShow(m_layout.appButton.command);
    });
    m_menus[app.command] = m_appMenu;

    m_appButton = new QToolButton(row);
    m_appButton->setObjectName(QStringLiteral("ribbon_%1").arg(app.command));
    m_appButton->setIcon(Picture(app.image, 0));
    m_appButton->setIconSize(QSize(app.size - 8, app.size - 8));
    m_appButton->setFixedSize(app.size, app.size);
    m_appButton->setToolTip(Tip(Text(app.tipId), Text(app.descriptionId)));
    m_appButton->setMenu(m_appMenu);
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setAutoRaise(true);
    Bind(m_appButton, app.command, false);
    Register(app.command, m_appButton);
    h->addWidget(m_appButton);

    // The quick access buttons show the pictures of the main menu's items.
    for (int command : m_layout.quickAccess) {
        auto* b = new QToolButton(row);
        b->setObjectName(QStringLiteral("ribbon_qat_%1").arg(command));
        b->setAutoRaise(true);
        b->setIconSize(QSize(kSmallIcon, kSmallIcon));
        for (const QXRibbonElement& e : app.items) {
            if (e.command != command)
                continue;
            b->setIcon(Picture(app.smallStrip, e.small));
            b->setToolTip(Plain(Text(e.textId)));
            if (e.items.empty()) {
                Bind(b, command);
            } else {
                b->setMenu(m_menus[command]);
                b->setPopupMode(QToolButton::InstantPopup);
                Bind(b, command, false);
            }
        }
        if (b->icon().isNull())
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_quickAccess.push_back(b);
        h->addWidget(b, 0, Qt::AlignVCenter);
    }
    h->addStretch(1);
}

// An action of the main menu with the ribbon's text and picture that runs
// the command and follows its action's state.
static QAction* MainMenuItem(QMenu* menu, QAction* source, const QString& text, const QIcon& icon)
{
    // The menu owns the item, and the item is the context of the connection, so the syncing ends
    // when Clear deletes the menu. Without an action the item stays in the menu but disabled.
    auto* item = new QAction(icon, text, menu);
    if (source) {
        auto sync = [item, source] {
            item->setEnabled(source->isEnabled());
            item->setCheckable(source->isCheckable());
            item->setChecked(source->isChecked());
            // Shown beside the text; the key itself stays the frame's action's.
            item->setShortcut(source->shortcut());
        };
        // Set before the first sync hands the item its shortcut. In the wider default context the
        // same key on two actions would be ambiguous and trigger neither.
        item->setShortcutContext(Qt::WidgetShortcut);
        QObject::connect(source, &QAction::changed, item, sync);
        sync();
    } else {
        item->setEnabled(false);
    }
    menu->addAction(item);
    return item;
}

// Builds the menu on the first call and on later ones replaces just the recent entries. Fixed
// items go through Run, so commandRun follows them; recent entries are the owner's own actions,
// put in directly and taken out again with removeAction, which does not delete them.
void CQXRibbonBar::FillApplicationMenu()
{
    const QXRibbonAppButton& app = m_layout.appButton;
    const bool first = m_appMenu->isEmpty();
    QAction* recentTitle = nullptr;
    if (!first) {
        // Only the recent-projects entries change between openings.
        for (QAction* a : m_appMenu->actions()) {
            if (a->property("qxRecent").toBool())
                m_appMenu->removeAction(a);
            if (a->property("qxRecentTitle").toBool())
                recentTitle = a;
        }
    }
    auto action = [this](int command) { return m_services.action ? m_services.action(command) : nullptr; };
    QAction* after = nullptr;   // the item the recent entries follow
    if (first) {
        bool bottom = false;
        for (const QXRibbonElement& e : app.items) {
            switch (e.kind) {
            case QXRibbonKind::Separator:
                m_appMenu->addSeparator();
                break;
            case QXRibbonKind::RecentList:
                recentTitle = m_appMenu->addSection(Text(e.textId));
                recentTitle->setProperty("qxRecentTitle", true);
                break;
            case QXRibbonKind::BottomButton:
                // One separator goes above the first bottom button; a second one finds bottom set
                // and adds none. Both then fall through to become ordinary items.
                if (!bottom)
                    m_appMenu->addSeparator();
                bottom = true;
                [[fallthrough]];
            default:
                if (e.items.empty()) {
                    QAction* item = MainMenuItem(m_appMenu, action(e.command), Text(e.textId),
                                                 Picture(app.smallStrip, e.small));
                    item->setObjectName(QStringLiteral("ribbon_item_%1").arg(e.command));
                    const int command = e.command;
                    connect(item, &QAction::triggered, this, [this, command] { Run(command); });
                    break;
                }
                QMenu* sub = m_appMenu->addMenu(Picture(app.smallStrip, e.small), Text(e.textId));
                sub->setObjectName(QStringLiteral("ribbon_menu_%1").arg(e.command));
                connect(sub, &QMenu::aboutToShow, this, [this, command = e.command] {
                    if (m_services.menuAboutToShow)
                        m_services.menuAboutToShow(command);
                });
                m_menus[e.command] = sub;
                for (const QXRibbonElement& s : e.items) {
                    if (s.kind == QXRibbonKind::Label) {
                        sub->addSection(Text(s.textId));
                        continue;
                    }
                    QAction* item = MainMenuItem(sub, action(s.command), Text(s.textId),
                                                 Picture(app.smallStrip, s.small));
                    item->setObjectName(QStringLiteral("ribbon_item_%1").arg(s.command));
                    if (s.descriptionShown && action(s.command))
                        item->setToolTip(action(s.command)->statusTip());
                    connect(item, &QAction::triggered, this, [this, command = s.command] { Run(command); });
                }
                break;
            }
        }
    }
    if (!recentTitle || !m_services.recent)
        return;
    // Each entry is inserted before the same action, the one after the title, which keeps their
    // order: with title, X and entries A, B the result is title, A, B, X. With nothing after the
    // title, before is null and insertAction appends.
    const QList<QAction*> all = m_appMenu->actions();
    const int at = static_cast<int>(all.indexOf(recentTitle));
    QAction* before = at + 1 < all.size() ? all[at + 1] : nullptr;
    for (QAction* r : m_services.recent()) {
        if (r->text().isEmpty())
            continue;
        // The mark by which the next call finds this entry and removes it.
        r->setProperty("qxRecent", true);
        m_appMenu->insertAction(before, r);
        after = r;
    }
    (void)after;
}

// ---- tab row ----

void CQXRibbonBar::BuildTabRow(QWidget* row)
{
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    m_tabs = new QTabBar(row);
    m_tabs->setObjectName(QStringLiteral("ribbon_tabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->installEventFilter(this);
    for (const QXRibbonCategory& c : m_layout.categories) {
        const auto [name, keys] = QXRibbonLayout::SplitNameAndKeys(Text(c.textId).toStdString());
        m_tabs->addTab(WithMnemonic(QString::fromStdString(name), QString::fromStdString(keys)));
    }
    h->addWidget(m_tabs);
    h->addStretch(1);
    for (const QXRibbonTabButton& tb : m_layout.tabRow) {
        auto* b = new QToolButton(row);
        b->setObjectName(QStringLiteral("ribbon_%1").arg(tb.command));
        b->setAutoRaise(true);
        if (tb.textId) {
            b->setText(Text(tb.textId));
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        } else {
            b->setIcon(Picture(m_layout.panelIconStrip, tb.image));
            b->setIconSize(QSize(kSmallIcon, kSmallIcon));
        }
        b->setToolTip(Tip(Text(tb.tipId ? tb.tipId : tb.textId), Text(tb.descriptionId)));
        if (tb.menu) {
            b->setMenu(BuildMenu(tb.menu));
            b->setPopupMode(QToolButton::InstantPopup);
            Bind(b, tb.command, false);
        } else {
            Bind(b, tb.command);
        }
        Register(tb.command, b);
        h->addWidget(b);
    }
}

// Makes a menu from the owner's own actions and lists it under its id; commands without an action
// are left out. An unknown id gives null, and the button is then left without a menu.
QMenu* CQXRibbonBar::BuildMenu(int id)
{
    const QXRibbonMenu* def = m_layout.Menu(id);
    if (!def)
        return nullptr;
    auto* m = new QMenu(this);
    m->setObjectName(QStringLiteral("ribbon_menu_%1").arg(id));
    for (int c : def->commands) {
        if (c == QXRibbonMenu::kSeparator)
            m->addSeparator();
        else if (c == QXRibbonMenu::kColumnBreak)
            continue;   // one column: the menu is short
        else if (QAction* a = m_services.action ? m_services.action(c) : nullptr)
            m->addAction(a);
    }
    // These actions are triggered by the menu itself, not through Run, so an open panel popup has
    // to be closed here.
    connect(m, &QMenu::triggered, this, [this] { ClosePanelPopups(); });
    connect(m, &QMenu::aboutToShow, this, [this, id] {
        if (m_services.menuAboutToShow)
            m_services.menuAboutToShow(id);
    });
    m_menus[id] = m;
    return m;
}

// ---- categories and panels ----

QWidget* CQXRibbonBar::BuildCategory(const QXRibbonCategory& category, std::vector<PanelWidgets>& panels)
{
    // A panel is made with both its forms at once: the open one with body and caption, and a large
    // button plus an empty popup for when it is collapsed. SetCollapsed later switches between
    // them without building anything.
    auto* page = new QWidget(m_content);
    page->setObjectName(QStringLiteral("ribbon_category_%1").arg(category.textId));
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    for (const QXRibbonPanel& panel : category.panels) {
        PanelWidgets pw;
        pw.frame = new QFrame(page);
        pw.frame->setFrameShape(QFrame::StyledPanel);
        pw.frame->setObjectName(QStringLiteral("ribbon_panel_%1").arg(panel.textId));
        auto* v = new QVBoxLayout(pw.frame);
        v->setContentsMargins(3, 2, 3, 1);
        v->setSpacing(1);
        pw.body = BuildPanelBody(category, panel);
        pw.body->setParent(pw.frame);
        v->addWidget(pw.body, 1);
        const QString caption = Text(panel.textId);
        pw.collapsed = new QToolButton(pw.frame);
        pw.collapsed->setObjectName(QStringLiteral("ribbon_collapsed_%1").arg(panel.textId));
        pw.collapsed->setText(caption);
        pw.collapsed->setIcon(Picture(m_layout.panelIconStrip, panel.icon));
        pw.collapsed->setIconSize(QSize(kLargeIcon, kLargeIcon));
        pw.collapsed->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        pw.collapsed->setAutoRaise(true);
        pw.collapsed->hide();
        v->addWidget(pw.collapsed, 1);
        pw.caption = new QLabel(caption, pw.frame);
        pw.caption->setAlignment(Qt::AlignCenter);
        pw.caption->setEnabled(false);   // the caption's muted colour
        v->addWidget(pw.caption);
        pw.popup = new QFrame(pw.frame, Qt::Popup);
        pw.popup->setFrameShape(QFrame::StyledPanel);
        new QVBoxLayout(pw.popup);
        // The handler keeps two indexes and looks the panel up on each click, because pw is a
        // local copy and the vector may move its elements as more panels are added.
        const int cat = static_cast<int>(m_panels.size()) - 1;
        const int index = static_cast<int>(panels.size());
        connect(pw.collapsed, &QToolButton::clicked, this, [this, cat, index] {
            PanelWidgets& p = m_panels[static_cast<size_t>(cat)][static_cast<size_t>(index)];
            p.popup->adjustSize();
            p.popup->move(p.collapsed->mapToGlobal(QPoint(0, p.collapsed->height())));
            p.popup->show();
        });
        h->addWidget(pw.frame);
        panels.push_back(pw);
    }
    h->addStretch(1);
    return page;
}

// Arranges elements in columns. A large button has a column of its own, and small elements stack
// up to kRowsPerColumn high: large A followed by small B, C, D, E gives the columns A, then B C D,
// then E.
QWidget* CQXRibbonBar::BuildPanelBody(const QXRibbonCategory& category, const QXRibbonPanel& panel)
{
    auto* body = new QWidget;
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(2);
    QVBoxLayout* column = nullptr;
    int rows = 0;
    auto endColumn = [&] {
        if (column)
            column->addStretch(1);
        column = nullptr;
        rows = 0;
    };
    const auto& elements = panel.elements;
    for (size_t i = 0; i < elements.size(); ++i) {
        const QXRibbonElement& e = elements[i];
        if (e.kind == QXRibbonKind::Button && e.large >= 0) {
            endColumn();
            columns->addWidget(BuildElement(e, category.smallStrip, category.largeStrip, body));
            continue;
        }
        if (!column) {
            column = new QVBoxLayout;
            column->setSpacing(1);
            columns->addLayout(column);
        }
        if (e.group != 0) {
            auto* row = new QHBoxLayout;
            row->setSpacing(2);
            // Neighbours with the same nonzero group share one layout row, which counts as a
            // single row of the column. The loop stops one past the group: for elements 4 and 5 it
            // ends at i = 6, and the step back lets the outer ++i land on 6.
            while (i < elements.size() && elements[i].group == e.group) {
                row->addWidget(BuildElement(elements[i], category.smallStrip, category.largeStrip, body));
                ++i;
            }
            --i;
            row->addStretch(1);
            column->addLayout(row);
        } else {
            column->addWidget(BuildElement(e, category.smallStrip, category.largeStrip, body));
        }
        if (++rows == kRowsPerColumn)
            endColumn();
    }
    endColumn();
    return body;
}

QWidget* CQXRibbonBar::BuildElement(const QXRibbonElement& e, int smallStrip, int largeStrip, QWidget* parent)
{
    switch (e.kind) {
    case QXRibbonKind::Edit:
        return BuildEdit(e, parent);
    case QXRibbonKind::Slider:
        return BuildSlider(e, parent);
    case QXRibbonKind::Label: {
        auto* l = new QLabel(Text(e.textId), parent);
        l->setObjectName(QStringLiteral("ribbon_label_%1").arg(e.textId));
        return l;
    }
    case QXRibbonKind::CheckBox: {
        auto* c = new QCheckBox(Text(e.textId), parent);
        c->setObjectName(QStringLiteral("ribbon_%1").arg(e.command));
        Bind(c, e.command);
        Register(e.command, c);
        return c;
    }
    default:
        break;
    }
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("ribbon_%1").arg(e.command));
    b->setAutoRaise(true);
    // A text given through SetElementText outlives a rebuild and wins over the layout's text.
    auto text = m_texts.find(e.command);
    b->setText(text != m_texts.end() ? text->second : Text(e.textId));
    const bool large = e.large >= 0;
    const QIcon icon = large ? Picture(largeStrip, e.large) : Picture(smallStrip, e.small);
    b->setIcon(icon);
    b->setIconSize(large ? QSize(kLargeIcon, kLargeIcon) : QSize(kSmallIcon, kSmallIcon));
    if (icon.isNull())
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else
        b->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    if (large)
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    if (QAction* a = m_services.action ? m_services.action(e.command) : nullptr)
        b->setToolTip(Tip(Plain(b->text()), a->statusTip() != Plain(b->text()) ? a->statusTip() : QString()));
    if (e.menu && e.menuOpen != QXRibbonMenuOpen::None) {
        b->setMenu(BuildMenu(e.menu));
        // Two ways to open: with Click the whole button opens the menu and must not run the
        // command as well; otherwise the arrow opens the menu and the rest of the button runs the
        // command.
        if (e.menuOpen == QXRibbonMenuOpen::Click) {
            b->setPopupMode(QToolButton::InstantPopup);
            Bind(b, e.command, false);
        } else {
            b->setPopupMode(QToolButton::MenuButtonPopup);
            Bind(b, e.command);
        }
    } else {
        Bind(b, e.command);
    }
    Register(e.command, b);
    return b;
}

// Returns a row of label, edit and two arrows. The edit itself is registered, so that Edit finds
// it, while the row follows the action's enabled state and disables its parts together.
QWidget* CQXRibbonBar::BuildEdit(const QXRibbonElement& e, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("ribbon_row_%1").arg(e.command));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    if (e.textId)
        h->addWidget(new QLabel(Text(e.textId), row));
    auto* edit = new QLineEdit(row);
    edit->setObjectName(QStringLiteral("ribbon_%1").arg(e.command));
    // The layout's width is scaled by the font: with a digit 7 pixels wide and a width of 24 the
    // edit gets 7 * 24 / 6 + 12 = 40 pixels.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0")) * e.width / 6 + 12);
    h->addWidget(edit);
    const int command = e.command;
    connect(edit, &QLineEdit::editingFinished, this, [this, command] { Run(command); });
    // Spin buttons: a step within the range, then the edit's command.
    auto* spin = new QWidget(row);
    auto* sv = new QVBoxLayout(spin);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(0);
    for (int step : {1, -1}) {
        auto* arrow = new QToolButton(spin);
        arrow->setObjectName(QStringLiteral("ribbon_%1_%2").arg(command).arg(step > 0 ? "up" : "down"));
        arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFixedSize(14, 10);
        arrow->setAutoRaise(true);
        const int minimum = e.minimum;
        const int maximum = e.maximum;
        connect(arrow, &QToolButton::clicked, this, [this, edit, command, step, minimum, maximum] {
            // An empty edit starts at the minimum from either arrow: for 1 to 100, up computes 0 +
            // 1 and down 2 - 1. Otherwise the result is clamped, so up from 100 stays at 100.
            const int v = edit->text().trimmed().isEmpty() ? minimum - step : EditValue(edit->text());
            edit->setText(QString::number(std::clamp(v + step, minimum, maximum)));
            // Setting the text from code does not emit editingFinished, so the command is run
            // here.
            Run(command);
        });
        sv->addWidget(arrow);
    }
    h->addWidget(spin);
    h->addStretch(1);
    BindEnabled(row, command);
    Register(command, edit);
    return row;
}

QWidget* CQXRibbonBar::BuildSlider(const QXRibbonElement& e, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("ribbon_row_%1").arg(e.command));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(QStringLiteral("ribbon_%1").arg(e.command));
    // Range and position are set before valueChanged is connected, so building the slider runs no
    // command. The range comes first, as setValue clamps to it.
    slider->setRange(e.minimum, e.maximum);
    slider->setValue(e.position);
    slider->setPageStep(1);
    slider->setFixedWidth(e.width);
    const int command = e.command;
    for (int step : {-1, 1}) {
        auto* zoom = new QToolButton(row);
        zoom->setObjectName(QStringLiteral("ribbon_%1_%2").arg(command).arg(step > 0 ? "in" : "out"));
        zoom->setText(step > 0 ? QStringLiteral("+") : QStringLiteral("-"));
        zoom->setAutoRaise(true);
        // The buttons only move the slider; valueChanged then runs the command. At the end of the
        // range the value stays as it is and nothing is sent.
        connect(zoom, &QToolButton::clicked, slider, [slider, step] { slider->setValue(slider->value() + step); });
        if (step < 0) {
            h->addWidget(zoom);
            h->addWidget(slider);
        } else {
            h->addWidget(zoom);
        }
    }
    // While the handle is dragged nothing runs, and sliderReleased sends the final value once.
    // Keys and the step buttons change the value with the handle up and run at once.
    connect(slider, &QSlider::valueChanged, this, [this, slider, command] {
        if (!slider->isSliderDown())
            Run(command);
    });
    connect(slider, &QSlider::sliderReleased, this, [this, command] { Run(command); });
    BindEnabled(row, command);
    Register(command, slider);
    return row;
}

// ---- binding to the frame's actions ----

void CQXRibbonBar::Bind(QAbstractButton* button, int command, bool runOnClick)
{
    // Makes a button follow its action's enabled and checked state; a command without an action
    // leaves it disabled. The button is the context of the connection, so the syncing ends with
    // it. setChecked does not emit clicked, so the state coming back from the action does not run
    // the command again.
    QAction* a = m_services.action ? m_services.action(command) : nullptr;
    if (!a) {
        button->setEnabled(false);
        return;
    }
    if (runOnClick)
        connect(button, &QAbstractButton::clicked, this, [this, command] { Run(command); });
    auto sync = [button, a] {
        button->setEnabled(a->isEnabled());
        if (a->isCheckable()) {
            button->setCheckable(true);
            button->setChecked(a->isChecked());
        }
    };
    connect(a, &QAction::changed, button, sync);
    sync();
}

void CQXRibbonBar::BindEnabled(QWidget* widget, int command)
{
    QAction* a = m_services.action ? m_services.action(command) : nullptr;
    if (!a) {
        widget->setEnabled(false);
        return;
    }
    auto sync = [widget, a] { widget->setEnabled(a->isEnabled()); };
    connect(a, &QAction::changed, widget, sync);
    sync();
}

void CQXRibbonBar::Register(int command, QWidget* widget)
{
    m_elements.emplace(command, widget);
}

// The way from the ribbon's own widgets to a command. The action is asked for and its state
// checked anew each time, since a widget can still report, as an edit does on losing focus, when
// its command is no longer enabled.
void CQXRibbonBar::Run(int command)
{
    if (m_filling)
        return;
    QAction* a = m_services.action ? m_services.action(command) : nullptr;
    if (!a || !a->isEnabled())
        return;
    // Closed before the trigger, so a dialog that the command opens does not come up while the
    // popup is still showing.
    ClosePanelPopups();
    a->trigger();
    if (m_services.commandRun)
        m_services.commandRun(command);
}

void CQXRibbonBar::ClosePanelPopups()
{
    for (std::vector<PanelWidgets>& category : m_panels)
        for (PanelWidgets& p : category)
            if (p.popup && p.popup->isVisible())
                p.popup->hide();
}

// ---- lookups ----

QWidget* CQXRibbonBar::Element(int command) const
{
    auto it = m_elements.find(command);
    return it == m_elements.end() ? nullptr : it->second;
}

QList<QWidget*> CQXRibbonBar::Elements(int command) const
{
    QList<QWidget*> out;
    auto [from, to] = m_elements.equal_range(command);
    for (auto it = from; it != to; ++it)
        out.push_back(it->second);
    return out;
}

QLineEdit* CQXRibbonBar::Edit(int command) const
{
    return qobject_cast<QLineEdit*>(Element(command));
}

QSlider* CQXRibbonBar::Slider(int command) const
{
    return qobject_cast<QSlider*>(Element(command));
}

QAbstractButton* CQXRibbonBar::Button(int command) const
{
    for (QWidget* w : Elements(command))
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b;
    return nullptr;
}

QMenu* CQXRibbonBar::Menu(int id) const
{
    auto it = m_menus.find(id);
    return it == m_menus.end() ? nullptr : it->second;
}

void CQXRibbonBar::SetCurrentCategory(int index)
{
    if (m_tabs && index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

int CQXRibbonBar::CurrentCategory() const
{
    return m_tabs ? m_tabs->currentIndex() : -1;
}

// Works before Build as well as after: the text is remembered for buttons still to be made and put
// on those that exist.
void CQXRibbonBar::SetElementText(int command, const QString& text)
{
    m_texts[command] = text;
    for (QWidget* w : Elements(command))
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(text);
}

QString CQXRibbonBar::ElementText(int command) const
{
    const QAbstractButton* b = Button(command);
    return b ? b->text() : QString();
}

bool CQXRibbonBar::PopupMenu(int command)
{
    auto* b = qobject_cast<QToolButton*>(Button(command));
    if (!b || !b->menu())
        return false;
    b->menu()->popup(b->mapToGlobal(QPoint(0, b->height())));
    return true;
}

// ---- minimised state and narrow windows ----

void CQXRibbonBar::SetMinimized(bool minimized)
{
    // Hides the pages and leaves the top row and the tabs. FitPanels does nothing while minimised,
    // so width changes from that time are caught up on restoring.
    m_minimized = minimized;
    if (m_pages)
        m_pages->setVisible(!minimized);
    if (!minimized)
        FitPanels();
}

bool CQXRibbonBar::eventFilter(QObject* watched, QEvent* event)
{
    if (WatchKeys(watched, event))
        return true;
    // The bar filters both the application and m_tabs. Returning true at the first of them ends
    // the event, so one double click toggles the state once.
    if (watched == m_tabs && event->type() == QEvent::MouseButtonDblClick) {
        SetMinimized(!m_minimized);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CQXRibbonBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitPanels();
}

std::vector<bool> CQXRibbonBar::CollapsedPanels(int category) const
{
    std::vector<bool> out;
    if (category < 0 || category >= static_cast<int>(m_panels.size()))
        return out;
    for (const PanelWidgets& p : m_panels[static_cast<size_t>(category)])
        out.push_back(p.isCollapsed);
    return out;
}

// Moves the one body widget between the frame and the popup instead of building a second, so its
// edits keep their contents and the registered pointers stay valid. Returning early when nothing
// changes keeps a resize from moving widgets about.
void CQXRibbonBar::SetCollapsed(PanelWidgets& panel, bool collapsed)
{
    if (panel.isCollapsed == collapsed)
        return;
    panel.isCollapsed = collapsed;
    if (collapsed) {
        panel.popup->layout()->addWidget(panel.body);
        panel.caption->hide();
        panel.collapsed->show();
    } else {
        panel.popup->hide();
        // Index 0 puts the body back above the collapsed button and the caption, which stay in the
        // layout.
        static_cast<QVBoxLayout*>(panel.frame->layout())->insertWidget(0, panel.body, 1);
        panel.collapsed->hide();
        panel.caption->show();
    }
    // A widget becomes invisible when its parent changes, so the body has to be shown again.
    panel.body->show();
}

void CQXRibbonBar::FitPanels()
{
    if (!m_pages || m_minimized)
        return;
    const int cat = m_pages->currentIndex();
    if (cat < 0 || cat >= static_cast<int>(m_panels.size()))
        return;
    std::vector<PanelWidgets>& panels = m_panels[static_cast<size_t>(cat)];
    // Widths of each panel open and collapsed; the first panels collapse
    // first until the page fits.
    const int room = width() - 6;
    const int spacing = 3;
    std::vector<int> open;
    std::vector<int> shut;
    int total = 0;
    // Both widths come from size hints, not from what is shown now, so the outcome does not depend
    // on which panels were collapsed before.
    for (const PanelWidgets& p : panels) {
        const int margins = 8;
        open.push_back(std::max(p.body->sizeHint().width(), p.caption->sizeHint().width()) + margins);
        shut.push_back(p.collapsed->sizeHint().width() + margins);
        total += open.back() + spacing;
    }
    // With room for 500 and three panels of 197 open and 60 shut, total is 3 * 200 = 600. The
    // first collapses and frees 137, leaving 463, so the other two stay open. A bar with no width
    // yet collapses nothing.
    for (size_t i = 0; i < panels.size(); ++i) {
        const bool collapse = total > room && width() > 0;
        if (collapse)
            total -= open[i] - shut[i];
        SetCollapsed(panels[i], collapse);
    }
}

// ---- key tips ----

bool CQXRibbonBar::WatchKeys(QObject* watched, QEvent* event)
{
    // Watches for Alt pressed and released with nothing in between, which shows the tips, and
    // passes key presses to KeyTipKey while they show. Returning true swallows the event.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
        type != QEvent::MouseButtonPress && type != QEvent::WindowDeactivate)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // The application filter sees events of other windows as well; only widgets in the bar's own
    // window count, so a dialog's keys pass by.
    if (!w || w->window() != window() || !isVisible())
        return false;
    // A click or the window losing activation ends the tips and spoils a pending Alt, but the
    // event goes on to its widget.
    if (type == QEvent::MouseButtonPress || type == QEvent::WindowDeactivate) {
        m_altAlone = false;
        HideKeyTips();
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // While tips show, letters are theirs, not shortcuts'. A shortcut
        // with Alt (a category's mnemonic) may take the key press itself.
        if (m_tipLevel < 0) {
            if (key->key() != Qt::Key_Alt)
                m_altAlone = false;
            return false;
        }
        // Accepting the override makes Qt send the key as an ordinary press, which the branch
        // below then handles.
        event->accept();
        return true;
    }
    if (type == QEvent::KeyPress) {
        if (m_tipLevel >= 0)
            return KeyTipKey(key->key(), key->text());
        // Auto-repeat of a held key leaves the flag alone; a fresh press of another key clears it,
        // so Alt+F does not show the tips on release.
        if (!key->isAutoRepeat())
            m_altAlone = key->key() == Qt::Key_Alt;
        return false;
    }
    if (key->key() != Qt::Key_Alt || key->isAutoRepeat() || !m_altAlone)
        return false;
    m_altAlone = false;
    if (m_tipLevel >= 0)
        HideKeyTips();
    else
        ShowKeyTips(0);
    return true;
}

bool CQXRibbonBar::KeyTipKey(int key, const QString& text)
{
    if (key == Qt::Key_Alt || key == Qt::Key_Shift)
        return true;
    // Escape goes back one step: from a category's tips to the first level, and from there out.
    if (key == Qt::Key_Escape) {
        if (m_tipLevel > 0)
            ShowKeyTips(0);
        else
            HideKeyTips();
        return true;
    }
    std::vector<std::string> tips;
    for (const KeyTip& t : m_keyTips)
        tips.push_back(t.tip.toStdString());
    int index = -1;
    const QString typed = m_tipTyped + text.trimmed().toUpper();
    switch (QXKeyTips::Match(tips, typed.toStdString(), index)) {
    case QXKeyTips::Typed::Partial:
        m_tipTyped = typed;
        // With "B" typed the badges "B1" and "B2" stay and "C" is hidden; the typed part is kept
        // for the next key.
        for (KeyTip& t : m_keyTips)
            t.badge->setVisible(t.tip.startsWith(typed));
        return true;
    case QXKeyTips::Typed::Exact: {
        // Copied out because HideKeyTips empties the list that holds it. Hiding comes first since
        // the action may show tips of its own, as a tab's does with ShowKeyTips(1).
        const std::function<void()> act = m_keyTips[static_cast<size_t>(index)].act;
        HideKeyTips();
        act();
        return true;
    }
    case QXKeyTips::Typed::None:
        break;
    }
    HideKeyTips();
    return true;
}

// Collects the tips of one category's page. tips, texts and keys are parallel lists, so each
// target adds to all three, with an empty key for single elements.
void CQXRibbonBar::AddElementTips(int category, std::vector<KeyTip>& tips, std::vector<std::string>& texts,
                                  std::vector<std::string>& keys)
{
    const QXRibbonCategory& c = m_layout.categories[static_cast<size_t>(category)];
    const std::vector<PanelWidgets>& panels = m_panels[static_cast<size_t>(category)];
    for (size_t p = 0; p < c.panels.size() && p < panels.size(); ++p) {
        const PanelWidgets& pw = panels[p];
        // The elements of a collapsed panel sit in its popup, so the button that opens it gets a
        // tip with the panel's own keys in their place.
        if (pw.isCollapsed) {
            QToolButton* b = pw.collapsed;
            tips.push_back({b, -1, [b] { b->click(); }, {}, nullptr});
            texts.push_back(b->text().toStdString());
            keys.push_back(c.panels[p].keys);
            continue;
        }
        for (const QXRibbonElement& e : c.panels[p].elements) {
            for (QWidget* w : Elements(e.command)) {
                // The same command may have widgets in another panel; those are not offered here.
                if (!pw.body->isAncestorOf(w))
                    continue;
                QString caption = Text(e.textId);
                std::function<void()> act = [w] {
                    w->setFocus(Qt::ShortcutFocusReason);
                    if (auto* edit = qobject_cast<QLineEdit*>(w))
                        edit->selectAll();
                };
                if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                    caption = b->text().isEmpty() ? caption : b->text();
                    act = [b] { b->click(); };
                }
                tips.push_back({w, -1, act, {}, nullptr});
                texts.push_back(caption.toStdString());
                keys.emplace_back();
            }
        }
    }
}

// Level 0 covers the application button, quick access, the tabs and the buttons beside them; level
// 1 covers the current category's page. Earlier tips are removed first, so going from one level to
// the other leaves no badges behind.
void CQXRibbonBar::ShowKeyTips(int level)
{
    HideKeyTips();
    if (!m_tabs || !window())
        return;
    std::vector<KeyTip> tips;
    std::vector<std::string> texts;
    std::vector<std::string> keys;
    auto add = [&](QWidget* w, int tab, std::function<void()> act, const QString& text, const std::string& k) {
        tips.push_back({w, tab, std::move(act), {}, nullptr});
        texts.push_back(text.toStdString());
        keys.push_back(k);
    };
    if (level == 0) {
        add(m_appButton, -1, [this] { m_appButton->showMenu(); }, QString(), "F");
        for (int i = 0; i < m_quickAccess.size(); ++i) {
            QToolButton* b = m_quickAccess[i];
            add(b, -1, [b] { b->click(); }, b->toolTip(), std::to_string(i + 1));
        }
        for (int i = 0; i < m_tabs->count(); ++i) {
            const auto [name, k] = QXRibbonLayout::SplitNameAndKeys(
                Text(m_layout.categories[static_cast<size_t>(i)].textId).toStdString());
            // A tab has no widget of its own, so its tip targets the tab bar and carries the tab's
            // index; tabRect then finds its place.
            add(m_tabs, i, [this, i] {
                SetCurrentCategory(i);
                ShowKeyTips(1);
            }, QString::fromStdString(name), k);
        }
        for (const QXRibbonTabButton& tb : m_layout.tabRow)
            for (QWidget* w : Elements(tb.command))
                if (auto* b = qobject_cast<QToolButton*>(w))
                    add(b, -1, [b] { b->menu() ? b->showMenu() : b->click(); },
                        Text(tb.textId ? tb.textId : tb.tipId), {});
    } else if (!m_minimized && CurrentCategory() >= 0) {
        AddElementTips(CurrentCategory(), tips, texts, keys);
    }
    std::vector<QXKeyTips::Target> targets;
    for (size_t i = 0; i < tips.size(); ++i)
        targets.push_back({texts[i], keys[i]});
    const std::vector<std::string> assigned = QXKeyTips::Assign(targets);
    QWidget* win = window();
    for (size_t i = 0; i < tips.size(); ++i) {
        KeyTip& t = tips[i];
        if (!t.target || !t.target->isVisible() || assigned[i].empty())
            continue;
        t.tip = QString::fromStdString(assigned[i]);
        const QRect r = t.tab >= 0 ? m_tabs->tabRect(t.tab) : t.target->rect();
        // The badge is centred on the target's bottom edge and kept inside the window: in a window
        // 800 wide, a badge 16 wide around x = 797 would start at 789 and is moved to 784.
        const QPoint at = t.target->mapTo(win, QPoint(r.center().x(), r.bottom()));
        t.badge = new QLabel(t.tip, win);
        t.badge->setObjectName(QStringLiteral("ribbon_keytip"));
        t.badge->setAutoFillBackground(true);
        t.badge->setBackgroundRole(QPalette::ToolTipBase);
        t.badge->setForegroundRole(QPalette::ToolTipText);
        t.badge->setFrameShape(QFrame::Box);
        t.badge->setMargin(1);
        t.badge->setAlignment(Qt::AlignCenter);
        t.badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        t.badge->setEnabled(t.target->isEnabled());
        t.badge->adjustSize();
        const QSize s = t.badge->size();
        t.badge->move(std::clamp(at.x() - s.width() / 2, 0, std::max(0, win->width() - s.width())),
                      std::clamp(at.y() - s.height() / 2, 0, std::max(0, win->height() - s.height())));
        t.badge->show();
        t.badge->raise();
        m_keyTips.push_back(std::move(t));
    }
    m_tipLevel = level;
}

// Also resets the typing state: -1 in m_tipLevel is what WatchKeys reads as no tips shown.
void CQXRibbonBar::HideKeyTips()
{
    for (KeyTip& t : m_keyTips)
        delete t.badge;
    m_keyTips.clear();
    m_tipTyped.clear();
    m_tipLevel = -1;
}

// tab tells the tabs apart, as they share one target; other widgets are stored with -1. Without a
// badge showing the answer is empty.
QString CQXRibbonBar::KeyTipOf(const QWidget* widget, int tab) const
{
    for (const KeyTip& t : m_keyTips)
        if (t.target == widget && t.tab == tab)
            return t.tip;
    return {};
}
