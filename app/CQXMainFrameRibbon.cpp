// The frame's ribbon: building it from the standard layout, its Language
// menu, the controls of its Download tab (they edit the open project's
// settings) and the commands that only the ribbon carries.
#include "app/CQXMainFrame.h"

#include "app/CQXRibbonBar.h"
#include "ui/QXCommandIds.h"
#include "app/QXRibbonLayout.h"
#include "model/CQXDoc.h"
#include "model/QXMessages.h"
#include "platform/AppServices.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <strings.h>

namespace {

// Ties a number edit of the Download tab to the settings field it changes and the range it
// accepts. RefreshDownloadRibbon, OnRibbonEdit and RegisterRibbonCommands walk the table below, so
// one new row gives an edit its filling, storing and enabling.
struct RibbonEdit {
    int id;
    int QXProjectSettings::*field;
    int minimum;
    int maximum;
};
constexpr RibbonEdit kEdits[] = {
    {ID_QX_RIBBON_CONNECTIONS, &QXProjectSettings::connections, 1, 100},
    {ID_QX_RIBBON_SITE_LEVELS, &QXProjectSettings::levels, 0, 32000},
    {ID_QX_RIBBON_OFFSITE_LEVELS, &QXProjectSettings::offsiteLevels, 0, 32000},
    {ID_QX_RIBBON_TIMEOUT, &QXProjectSettings::timeout, 10, 600},
    {ID_QX_RIBBON_RETRIES, &QXProjectSettings::retries, 0, 100},
    {ID_QX_RIBBON_PAUSE, &QXProjectSettings::pause, 0, 3600},
};

// A decimal number as the edits take it: leading blanks skipped, digits up
// to the first other character, 0 without digits.
long EditNumber(const QString& text)
{
    // The byte array is kept in a local because strtol reads from its buffer. A minus sign is
    // accepted too, so "-5" gives -5 and is left to the caller's range check.
    const QByteArray bytes = text.toLatin1();
    return std::strtol(bytes.constData(), nullptr, 10);
}

QString UiText(int id)
{
    return QString::fromStdString(LoadUiString(id));
}

} // namespace

namespace {
constexpr int kThemeMenu = 282;
}

// With create set the bar is made on the first call; later calls keep that bar and only build its
// contents again. Returns false while no bar exists.
bool CQXMainFrame::CreateRibbon(bool create)
{
    if (create && !m_ribbon) {
        CQXRibbonBar::Services services;
        services.action = [this](int id) { return m_commands.Action(id); };
        services.text = [](int id) { return UiText(id); };
        services.recent = [this] {
            QList<QAction*> entries;
            for (int i = 0; i < 4; ++i) {
                // Brings the entry up to date before the bar reads its text; the bar skips entries
                // whose text is empty.
                m_commands.Update(ID_QX_FILE_MRU_FIRST + i);
                if (QAction* a = m_commands.Action(ID_QX_FILE_MRU_FIRST + i))
                    entries.push_back(a);
            }
            return entries;
        };
        services.menuAboutToShow = [this](int menu) {
            if (menu == 281)
                RefreshDownloadTypes();
            UpdateCommands();
        };
        services.commandRun = [this](int) { UpdateCommands(); };
        m_ribbon = new CQXRibbonBar(QXRibbonLayout::Standard(), std::move(services), this);
        m_ribbon->setObjectName(QStringLiteral("bar_59398"));
        setMenuWidget(m_ribbon);
    }
    if (!m_ribbon)
        return false;
    // Set before Build, which takes remembered texts for the buttons it makes.
    m_ribbon->SetElementText(ID_QX_MAXIMIZE_BROWSER, UiText(GetOptMaximizedBrowser() ? 2077 : 2049));
    m_ribbon->Build();
    // Build has just replaced the menus and the edits, so the language entries, the skin files and
    // the project's numbers have to be put in again after it.
    FillLanguageMenu();
    // The skin files follow the themes, once.
    if (QMenu* theme = m_ribbon->Menu(kThemeMenu);
        theme && !theme->actions().contains(m_commands.Action(ID_QX_SKIN_FILE_FIRST)))
        AddSkinItems(theme);
    // Other themes lay the ribbon out once more, as a minimise and restore.
    if (create && GetOptSkinType() != 5) {
        m_ribbon->SetMinimized(true);
        m_ribbon->SetMinimized(false);
    }
    RefreshDownloadRibbon();
    return true;
}

void CQXMainFrame::FillLanguageMenu()
{
    QMenu* menu = m_ribbon ? m_ribbon->Menu(QXRibbonLayout::Standard().languageMenu) : nullptr;
    if (!menu)
        return;
    menu->clear();
    RefreshLanguageCommands();
    // The command range is inclusive, hence the 1: ids 100 to 149 would give room for 50 files,
    // and a 51st would get no entry.
    const int count = std::min<int>(static_cast<int>(m_languageFiles.size()),
                                    ID_QX_LANGUAGE_LAST - ID_QX_LANGUAGE_FIRST + 1);
    for (int i = 0; i < count; ++i)
        menu->addAction(m_commands.Action(ID_QX_LANGUAGE_FIRST + i));
    menu->addSeparator();
    QAction* other = m_commands.Action(ID_QX_OTHER_LANGUAGES);
    other->setText(UiText(62000));
    menu->addAction(other);
}

// Puts the project's numbers into the edits, or blanks them when no project is open. Setting text
// from code does not emit editingFinished, so filling the edits does not run their commands.
bool CQXMainFrame::RefreshDownloadRibbon()
{
    CQXDoc* doc = GetCurrentDoc();
    if (!GetOptUseRibbonUI() || !m_ribbon || !doc)
        return false;
    for (const RibbonEdit& e : kEdits)
        if (QLineEdit* edit = m_ribbon->Edit(e.id))
            edit->setText(doc->IsProjectOpen() ? QString::number(doc->GetSettings().*e.field) : QString());
    return true;
}

// Stores an edit's number into its settings field. A value outside the range is ignored and its
// text left standing: 250 connections fall outside 1 to 100, so the field keeps its old number.
void CQXMainFrame::OnRibbonEdit(int id)
{
    CQXDoc* doc = GetCurrentDoc();
    if (!doc || !IsProjectAvailable() || !m_ribbon)
        return;
    if (id == ID_QX_RIBBON_SITE_LEVELS && !doc->IsProjectOpen())
        return;
    const QLineEdit* edit = m_ribbon->Edit(id);
    if (!edit)
        return;
    for (const RibbonEdit& e : kEdits) {
        if (e.id != id)
            continue;
        const long v = EditNumber(edit->text());
        int& field = doc->GetSettings().*e.field;
        // Compared while still a long, so a huge number fails the range check before the cast
        // could cut it down. An unchanged value skips SetModified, as merely leaving the edit runs
        // this too.
        if (v != field && v >= e.minimum && v <= e.maximum) {
            field = static_cast<int>(v);
            doc->SetModified(1);
        }
    }
}

void CQXMainFrame::RegisterRibbonCommands()
{
    using Rule = QXCommandRegistry::Rule;
    const Rule always = [](QXCmdUI& ui) { ui.Enable(true); };
    // The buttons that open a menu of the ribbon.
    for (int id : {ID_QX_RIBBON_APP_BUTTON, ID_QX_THEME_BUTTON, ID_QX_LANGUAGE_BUTTON}) {
        AddCmd(id, UiText(id == ID_QX_RIBBON_APP_BUTTON ? 2002 : id), [this, id] {
            if (m_ribbon)
                m_ribbon->PopupMenu(id);
        }, always);
    }

    AddCmd(ID_QX_LANGUAGE_REFILL, QStringLiteral("*"), [this] { FillLanguageMenu(); }, always);

    // The Download tab's controls: each stores its value into the settings.
    const Rule available = [this](QXCmdUI& ui) { ui.Enable(IsProjectAvailable()); };
    for (const RibbonEdit& e : kEdits) {
        const int id = e.id;
        Rule rule = available;
        // The two level edits follow their own limit switch as well: with levelLimitOn at 0 the
        // site edit is disabled even while the project is available.
        if (id == ID_QX_RIBBON_SITE_LEVELS || id == ID_QX_RIBBON_OFFSITE_LEVELS) {
            const bool site = id == ID_QX_RIBBON_SITE_LEVELS;
            rule = [this, site](QXCmdUI& ui) {
                CQXDoc* doc = GetCurrentDoc();
                if (!doc)
                    return;
                const QXProjectSettings& s = doc->GetSettings();
                ui.Enable(IsProjectAvailable() && (site ? s.levelLimitOn : s.offsiteLevelLimitOn) != 0);
            };
        }
        AddCmd(id, UiText(id == ID_QX_RIBBON_CONNECTIONS ? 2068 : 0), [this, id] { OnRibbonEdit(id); },
               rule);
    }
    for (int id : {ID_QX_RIBBON_SITE_LIMIT_ON, ID_QX_RIBBON_OFFSITE_LIMIT_ON}) {
        // Picking the member once lets one pair of lambdas serve both switches; it is captured by
        // value, since the loop variable is gone by the time they run.
        int QXProjectSettings::*flag = id == ID_QX_RIBBON_SITE_LIMIT_ON
                                           ? &QXProjectSettings::levelLimitOn
                                           : &QXProjectSettings::offsiteLevelLimitOn;
        AddCmd(id, UiText(id == ID_QX_RIBBON_SITE_LIMIT_ON ? 2070 : 2071).trimmed(), [this, flag] {
            CQXDoc* doc = GetCurrentDoc();
            if (!doc || !IsProjectAvailable())
                return;
            int& f = doc->GetSettings().*flag;
            // Any nonzero value counts as on, so 2 would become 0 and then 1.
            f = f ? 0 : 1;
            doc->SetModified(1);
        }, [this, flag](QXCmdUI& ui) {
            CQXDoc* doc = GetCurrentDoc();
            if (!doc)
                return;
            const bool available = IsProjectAvailable();
            ui.Enable(available);
            // An unavailable project shows the box unchecked, whatever its flag holds.
            ui.SetCheck(available && doc->GetSettings().*flag != 0);
        });
    }
    AddCmd(ID_QX_RIBBON_SPEED, UiText(2076).trimmed(), [this] {
        CQXDoc* doc = GetCurrentDoc();
        const QSlider* slider = m_ribbon ? m_ribbon->Slider(ID_QX_RIBBON_SPEED) : nullptr;
        if (!doc || !slider || !IsProjectAvailable())
            return;
        const int v = slider->value();
        // The same value is not set twice, and a slider position outside 1 to 10 is dropped.
        if (v != doc->GetSpeedPriority() && v >= 1 && v <= 10)
            doc->SetSpeedPriority(v);
    }, available);
}
