#pragma once
// The program's language: the one language file reader, the files on offer
// (".qlg" in the language folder), "Language.ini" of the first start, and
// loading the file the options choose. Its strings replace the built-in
// texts of LoadUiString while it is in use; menus and dialogs ask the
// reader (GetLanguageFile) item by item.
#include "platform/CQXLng.h"

#include <istream>
#include <string>
#include <vector>

// The program's one reader.
CQXLng& GetLanguageFile();

// Folder of the language files and "Language.ini", ending in '/': the
// program folder, or "<program folder>/../share/quarrydex/" when that holds
// language files and the program folder holds none (an installed program).
std::string GetLanguageFolder();
// The folder joined with the option's file name (the name alone for an
// empty folder).
std::string GetLanguageFilePath(const std::string& folder, const std::string& name);
std::string GetLanguageFilePath();

// "german.QLG" -> "German": the name without its last extension, lower
// case, first character upper case.
std::string LanguageDisplayName(const std::string& fileName);

struct QXLanguageList {
    std::vector<std::string> names;   // entry 0 "English"
    std::vector<std::string> files;   // entry 0 empty
};
// "English" first, then every "*.qlg" file of the folder (sorted by name).
QXLanguageList ListLanguageFiles(const std::string& folder);
QXLanguageList ListLanguageFiles();
// Index of the entry the options name (0, English, when none matches).
int FindLanguageEntry(const QXLanguageList& list, int useLngFile, const std::string& lngFile);

// The "LngFile" value of a "Language.ini" text; false when no line names one.
bool ParseLanguageIni(std::istream& in, std::string& lngFile);
// Reads "Language.ini" of the language folder; when it names a file, sets
// UseLngFile and LngFile and gives the full path.
bool ReadLanguageIni(std::string& fullPath);

// Opens the file the options choose (at the first start the one
// "Language.ini" names) and installs its strings. False only when a chosen
// file could not be opened or is damaged: the user is told, and the
// built-in English texts are used.
bool LoadLanguageFile();
// Closes the language file and uses the built-in texts.
void UnloadLanguageFile();

// The text of a string id, empty when there is none.
std::string GetUiString(int id);
// The text in the program's message box with the error icon. The Arg form
// puts the argument in place of the text's first "%s" (a language file's
// text is never used as a printf format).
void ShowErrorMessage(int id);
void ShowErrorMessageArg(int id, const std::string& arg);
