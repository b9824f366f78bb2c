// The main frame's Program Options command and the services the options
// dialogs get from the program.
#include "app/CQXMainFrame.h"

#include "app/CQXApp.h"
#include "app/QXFrameEvent.h"
#include "app/QXHelpPages.h"
#include "dialogs/CQXOptPage4.h"
#include "dialogs/CQXOptionsDlg.h"
#include "engine/CQXRas.h"
#include "model/CQXDoc.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXTree.h"
#include "platform/AppServices.h"
#include "platform/CQXSkinMan.h"
#include "platform/LanguageFiles.h"
#include "platform/UiPrompts.h"
#include "views/QXSkinPalette.h"


namespace {
// The built-in face name: no such font here, the system's font stands in.
constexpr const char* kBuiltInTreeFont = "Ms Sans Serif";
} // namespace

// Bundles callbacks so that the options dialog can reach the program. Most look up their object
// when called, not now. Those that capture the frame must not be used after it is gone;
// OnProgramOptions keeps them in a dialog that ends with the call.
QXOptionsServices CQXMainFrame::MakeOptionsServices()
{
    QXOptionsServices s;
    // The files found; the built-in English and Classic come first anyway.
    s.languageFiles = [] {
        std::vector<std::string> files;
        // Entries without a file name are dropped, so {"", "german"} yields only "german".
        for (const std::string& f : ListLanguageFiles().files)
            if (!f.empty())
                files.push_back(f);
        return files;
    };
    // Returns bare file names; skinPreview puts the same program folder in front again, so the two
    // must agree on it.
    s.skinFiles = [] {
        std::vector<std::string> files;
        for (const QXSkinFileEntry& e : CQXSkinMan::ListSkinFiles(GetProgramDir()))
            files.push_back(e.fileName);
        return files;
    };
    s.skinPreview = [](const std::string& file) {
        const CQXSkinMan* skin = GetSkinMan();
        const std::string path = GetProgramDir() + "/" + file;
        // Without a skin manager the preview is a null image.
        return skin ? QXSkinPalette::LoadSkinPreview(*skin, path) : QImage();
    };
    s.showHelpTopic = [this](int topic) { QXHelpPages::ShowHelpTopic(topic, 1, this); };
    if (CQXApp* app = GetApp())
        s.mru = &app->GetMruLists();
    s.applyVisualTheme = [this](int type, int style, int ribbon) { ApplyVisualTheme(type, style, ribbon); };
    s.trayChanged = [this](bool on) { ShowTrayIcon(on); };
    s.resetWorkspaceState = [] {
        // No window layout is saved between runs, so there is nothing more
        // to forget.
        GetUiPrompts().MessageBox(LoadUiString(65508), QX_MB_OK);
    };
    // No value covers both a missing document and a prompt that returned false; a path is returned
    // only after the prompt succeeds.
    s.promptTemplateFile = []() -> std::optional<std::string> {
        CQXDoc* doc = GetCurrentDoc();
        std::string path;
        int kinds = QX_FILEKIND_TEMPLATE;
        if (doc && doc->PromptProjectFileName(path, false, kinds, std::string()))
            return path;
        return std::nullopt;
    };
    // No value means dial-up is unavailable, while an empty list means it is available but has no
    // entries.
    s.dialUpEntries = []() -> std::optional<std::vector<std::string>> {
        CQXRas& ras = GetRasManager();
        std::vector<std::string> names;
        if (!ras.IsAvailable())
            return std::nullopt;
        ras.GetEntryNames(names);
        return names;
    };
    s.openUrl = [](const std::string& url) { OpenExternalUrl(QString::fromStdString(url)); };
    return s;
}

// The dialog edits live, a copy, so leaving it without accepting installs nothing and returns
// false. The untouched copy in before lets ApplyChangedOptions compare old and new values.
bool CQXMainFrame::OnProgramOptions()
{
    CQXDoc* doc = GetCurrentDoc();
    if (!doc)
        return false;
    const QXProgramOptions before = GetProgramOptions();
    QXProgramOptions live = before;
    // Declared ahead of the dialog, like live, because the dialog holds references to both and
    // must be destroyed first.
    bool fontChanged = false;
    CQXOptionsDlg dlg(this);
    dlg.m_options = &live;
    dlg.m_downloadRunning = doc->IsDownloading() ? 1 : 0;
    dlg.m_services = MakeOptionsServices();
    // Must follow the assignment of m_services, which would overwrite this callback. It only notes
    // the change; the font message waits until the dialog is accepted.
    dlg.m_services.treeFontChanged = [&fontChanged] { fontChanged = true; };
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Installed before the font message and ApplyChangedOptions, so code that reads
    // GetProgramOptions, as ApplyTreeFont does, finds the new values.
    InstallProgramOptions(live);
    if (fontChanged)
        Send(WM_QX_TREE_FONT, 0, 0);
    if (CQXApp* app = GetApp())
        app->ApplyChangedOptions(before, live);
    return true;
}

void CQXMainFrame::ApplyTreeFont()
{
    CQXTree* tree = m_contents ? m_contents->GetTreeView() : nullptr;
    if (!tree)
        return;
    const QXProgramOptions o = GetProgramOptions();
    if (o.FontName.empty() || o.FontName == kBuiltInTreeFont) {
        // A default QFont is the application's font, so this also undoes a face set earlier.
        tree->setFont(QFont());
        return;
    }
    tree->setFont(QXFontOfOptions(o));
}
