/*
 * Looks each view text up in the language file and returns the caller's English when no language
 * is active or the lookup fails; an inactive language skips the lookup altogether.
 */
#include "app/QXLanguageViewTexts.h"

#include "dialogs/QXUiTranslator.h"
#include "platform/LanguageFiles.h"

std::string QXLanguageViewTexts::String(int id, const std::string& english) const
{
    std::string text;
    return QXUiTranslator::LanguageActive() && GetLanguageFile().GetString(0, id, text) ? text : english;
}

std::string QXLanguageViewTexts::DialogItem(int dialogId, int controlId, const std::string& templateText) const
{
    std::string text;
    return QXUiTranslator::LanguageActive() && GetLanguageFile().GetDialogItemText(dialogId, controlId, text)
               ? text
               : templateText;
}
