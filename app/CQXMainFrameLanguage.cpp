// The frame after a language change: menus 128 and 228, pane captions, tab
// titles and the view's texts; the language commands of the ribbon's
// Language button (32920 upwards: the languages found; 32917: the page
// about more languages).
#include "app/CQXMainFrame.h"

#include "app/CQXApp.h"
#include "app/CQXTabbedView.h"
#include "dialogs/QXLanguageChoice.h"
#include "dialogs/QXLanguageHub.h"
#include "dialogs/QXUiTranslator.h"
#include "model/CQXDoc.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectsPanel.h"
#include "platform/AppServices.h"
#include "platform/AsciiCase.h"
#include "platform/LanguageFiles.h"
#include "views/CQXDownldInfoView.h"
#include "app/QXLanguageViewTexts.h"

#include <QAction>
#include <QMenuBar>

namespace {
constexpr int kFirstLanguageCmd = 32920;
// Slots run from 32920 to 32929. Slot i belongs to entry i of m_languageFiles, and languages after
// the tenth get no command.
constexpr int kLanguageCmds = 10;
constexpr int kMoreLanguagesCmd = 32917;

QString UiText(int id)
{
    return QString::fromStdString(LoadUiString(id));
}
} // namespace

void CQXMainFrame::UpdatePaneCaptions()
{
    m_projects->setWindowTitle(UiText(65261));
    m_contents->setWindowTitle(UiText(55467));
    m_log->setWindowTitle(UiText(55498));
}

// Texts the frame owns are changed first and the hub is notified last, so its listeners run when
// the frame already shows the new language.
void CQXMainFrame::RetranslateUi()
{
    // menuBar() would make a menu bar in the ribbon's place.
    if (auto* bar = qobject_cast<QMenuBar*>(menuWidget()))
        QXUiTranslator::TranslateMenu(bar->actions(), 128);
    // The tray menu may not exist, in which case there is nothing to translate.
    if (m_trayMenu)
        QXUiTranslator::TranslateMenu(m_trayMenu->actions(), 228);
    UpdatePaneCaptions();
    // The casts give the braced list one element type; the panels' own pointer types differ and
    // could not be deduced together.
    for (QWidget* w : {static_cast<QWidget*>(m_projects), static_cast<QWidget*>(m_contents),
                       static_cast<QWidget*>(m_log), static_cast<QWidget*>(m_view)})
        QXUiTranslator::ApplyLanguageFont(w);
    m_view->RetitleTabs();
    m_view->GetDownloadInfoView()->ApplyLanguage(QXLanguageViewTexts());
    RefreshLanguageCommands();
    // The caption's untitled name.
    if (CQXDoc* doc = GetCurrentDoc())
        doc->UpdateTitle();
    // The engine's status text still shown takes the language too.
    if (!m_downloadStatus.empty() && GetStatusText() == m_downloadStatusShown)
        ShowDownloadStatus();
    QXLanguageHub::Instance().Notify();
}

// Fills the fixed slots from the lister, if one is set, or from the language files found. With
// three names, 32920 to 32922 are shown and 32923 to 32929 are blanked and hidden.
void CQXMainFrame::RefreshLanguageCommands()
{
    QXLanguageList list;
    if (m_languageLister)
        m_languageLister(list.names, list.files);
    else
        list = ListLanguageFiles();
    // Names decide the length: surplus files are dropped and absent ones become empty strings, so
    // each name has a file entry at the same index.
    list.files.resize(list.names.size());
    m_languageFiles = list.files;
    for (int i = 0; i < kLanguageCmds; ++i)
        if (QAction* a = m_commands.Action(kFirstLanguageCmd + i)) {
            const bool listed = static_cast<std::size_t>(i) < list.names.size();
            a->setText(listed ? QString::fromStdString(list.names[i]) : QString());
            a->setVisible(listed);
        }
    if (QAction* a = m_commands.Action(kMoreLanguagesCmd))
        a->setText(UiText(62000));
}

void CQXMainFrame::RegisterLanguageCommands()
{
    for (int i = 0; i < kLanguageCmds; ++i) {
        // The command keeps the index, not the file name, so it follows each refresh of
        // m_languageFiles. The list can shrink, hence the range test at every use.
        AddCmd(kFirstLanguageCmd + i, QString(), [this, i] {
            if (CQXApp* app = GetApp(); app && static_cast<std::size_t>(i) < m_languageFiles.size())
                app->ChooseLanguage(m_languageFiles[static_cast<std::size_t>(i)]);
        }, [this, i](QXCmdUI& ui) {
            const bool listed = static_cast<std::size_t>(i) < m_languageFiles.size();
            ui.Enable(listed);
            if (!listed)
                return;
            const std::string& file = m_languageFiles[static_cast<std::size_t>(i)];
            // With language files switched off, chosen is empty and matches the entry without a
            // file. For files {"", "german"}, a chosen "German" checks 32921, because case is
            // ignored.
            const std::string chosen = GetOptUseLngFile() ? GetOptLngFile() : std::string();
            ui.SetCheck(file.empty() ? chosen.empty() : EqualsNoCase(file, chosen));
        });
        // Qt shows no check mark on an action that is not checkable, so the rule's SetCheck
        // depends on this. AddCmd must have created the action by now.
        m_commands.Action(kFirstLanguageCmd + i)->setCheckable(true);
    }
    AddCmd(kMoreLanguagesCmd, UiText(62000), [] { OpenExternalUrl(QXLanguageChoice::MoreLanguagesAddress()); },
           [](QXCmdUI& ui) { ui.Enable(!QXLanguageChoice::MoreLanguagesAddress().isEmpty()); });
    // Comes last because it looks up the actions added above, which have no text until now.
    RefreshLanguageCommands();
}
