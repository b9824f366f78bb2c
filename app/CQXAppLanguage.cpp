// The application's language: reload after a change, a choice from the
// ribbon or a dialog, and the first start's language dialog.
#include "app/CQXApp.h"

#include "app/CQXMainFrame.h"
#include "dialogs/CQXLngWizDlg.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/LanguageFiles.h"

int CQXApp::ReloadLanguage()
{
    // The texts are loaded before anything is redrawn, since both branches below show what is
    // loaded at that moment. The frame is retranslated directly only when there is no document to
    // do the refresh.
    LoadLanguageFile();
    if (CQXDoc* doc = GetCurrentDoc())
        doc->RefreshTexts();
    else if (CQXMainFrame* frame = GetMainFrameWindow())
        frame->RetranslateUi();
    return 1;
}

void CQXApp::ChooseLanguage(const std::string& file)
{
    // This is a copy by value, taken before the setters run, so that ApplyChangedOptions can
    // compare the old options with the new ones.
    const QXProgramOptions before = GetProgramOptions();
    // An empty file name selects the built-in language, so the use flag becomes 0.
    SetOptUseLngFile(file.empty() ? 0 : 1);
    SetOptLngFile(file);
    ApplyChangedOptions(before, GetProgramOptions());
}

void CQXApp::RunFirstStartLanguageChoice()
{
    int use = GetOptUseLngFile();
    std::string file = GetOptLngFile();
    bool ok = false;
    if (m_languageChooser) {
        ok = m_languageChooser(use, file);
    } else {
        // An unattended run leaves here with its options unchanged, as nobody could answer the
        // dialog.
        if (IsUnattended())
            return;
        CQXLngWizDlg dlg(GetMainFrameWindow());
        dlg.m_fill = 1;
        dlg.m_useLanguageFile = use;
        dlg.m_languageFile = file;
        ok = dlg.exec() == QDialog::Accepted;
        use = dlg.m_useLanguageFile;
        file = dlg.m_languageFile;
    }
    if (!ok)
        return;
    const QXProgramOptions before = GetProgramOptions();
    SetOptUseLngFile(use);
    SetOptLngFile(file);
    ApplyChangedOptions(before, GetProgramOptions());
}
