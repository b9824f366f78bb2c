/*
 * Chooses a language file from the options or, at a first run, from Language.ini, opens it through
 * one shared reader and installs its strings over the built-in texts. A load begins by unloading,
 * so nothing of an earlier file is left when the new choice is English or fails to open. The
 * folder lookup serves both loading and listing, so the files offered are found where the chosen
 * one is opened.
 */
#include "platform/LanguageFiles.h"

#include "platform/AppServices.h"
#include "platform/AsciiCase.h"
#include "platform/UiPrompts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxIniLine = 255;
constexpr int kCannotOpenText = 55495;
constexpr int kDamagedText = 59100;

bool IsLanguageFileName(const fs::path& p)
{
    return EqualsNoCase(p.extension().string(), ".qlg");
}

bool HoldsLanguageFiles(const std::string& folder)
{
    std::error_code ec;
    // The error_code forms make a missing or unreadable folder end the loop and count as holding
    // no files, instead of throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsLanguageFileName(it->path()) && !it->is_directory(ec))
            return true;
    return false;
}

std::string WithArg(int id, const std::string& arg)
{
    std::string text = LoadUiString(id);
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, arg);
    return text;
}

} // namespace

CQXLng& GetLanguageFile()
{
    static CQXLng reader;
    return reader;
}

std::string GetLanguageFolder()
{
    const std::string program = GetProgramDir();
    // An empty program folder is returned as it is; the shared path built from it would be
    // relative to the working directory.
    if (program.empty() || HoldsLanguageFiles(program))
        return program;
    const std::string shared = program + "../share/quarrydex/";
    return HoldsLanguageFiles(shared) ? shared : program;
}

std::string GetLanguageFilePath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string GetLanguageFilePath()
{
    return GetLanguageFilePath(GetLanguageFolder(), GetOptLngFile());
}

std::string LanguageDisplayName(const std::string& fileName)
{
    std::string name = fileName;
    if (auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    name = ToLowerAscii(name);
    if (!name.empty())
        name[0] = QxToUpper(name[0]);
    return name;
}

QXLanguageList ListLanguageFiles(const std::string& folder)
{
    QXLanguageList list;
    // names and files run in parallel and must grow together, as an index from FindLanguageEntry
    // is used for either.
    list.names.push_back("English");
    list.files.push_back({});
    std::vector<std::string> found;
    std::error_code ec;
    // An empty path cannot be iterated, so an empty folder is listed as the current one.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        // A separate error code keeps a failed check of one entry from ending the loop, which
        // stops on ec.
        std::error_code dirEc;
        if (IsLanguageFileName(it->path()) && !it->is_directory(dirEc))
            found.push_back(it->path().filename().string());
    }
    // Directory order is unspecified. Sorting the file names before the display names are made
    // keeps the entries stable between calls.
    std::sort(found.begin(), found.end());
    for (const std::string& f : found) {
        list.names.push_back(LanguageDisplayName(f));
        list.files.push_back(f);
    }
    return list;
}

QXLanguageList ListLanguageFiles()
{
    return ListLanguageFiles(GetLanguageFolder());
}

int FindLanguageEntry(const QXLanguageList& list, int useLngFile, const std::string& lngFile)
{
    if (!useLngFile || lngFile.empty())
        return 0;
    for (std::size_t i = 1; i < list.files.size(); ++i)
        if (EqualsNoCase(list.files[i], lngFile))
            return static_cast<int>(i);
    return 0;
}

bool ParseLanguageIni(std::istream& in, std::string& lngFile)
{
    std::string line;
    while (std::getline(in, line)) {
        // The cut comes before parsing, so text beyond 255 characters is ignored, even inside the
        // quotes.
        if (line.size() > kMaxIniLine)
            line.resize(kMaxIniLine);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos)
            end = line.size();
        const std::string word = line.substr(start, end - start);
        // The key ends at a blank: LngFile = "a.qlg" is accepted, but LngFile="a.qlg" without
        // blanks is one long word and is skipped.
        if (word.rfind("//", 0) == 0 || !EqualsNoCase(word, "LngFile"))
            continue;
        std::size_t at = line.find('"', end);
        if (at == std::string::npos)
            continue;
        std::string value;
        // A doubled quote stands for one quote character, so "a""b.qlg" gives a"b.qlg. A single
        // quote ends the value; without one it runs to the end of the line.
        for (++at; at < line.size(); ++at) {
            if (line[at] == '"') {
                if (at + 1 < line.size() && line[at + 1] == '"') {
                    value += '"';
                    ++at;
                    continue;
                }
                break;
            }
            value += line[at];
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() > kMaxIniLine)
            value.resize(kMaxIniLine);
        lngFile = value;
        // The first line that gives a value wins; later ones are not read.
        return true;
    }
    return false;
}

bool ReadLanguageIni(std::string& fullPath)
{
    const std::string folder = GetLanguageFolder();
    std::ifstream in(GetLanguageFilePath(folder, "Language.ini"));
    std::string name;
    if (!in || !ParseLanguageIni(in, name))
        return false;
    // Setting the options lets a later load, once the first run is over, reach the same file
    // through GetLanguageFilePath.
    SetOptUseLngFile(1);
    SetOptLngFile(name);
    fullPath = GetLanguageFilePath(folder, name);
    return true;
}

void UnloadLanguageFile()
{
    GetLanguageFile().Close();
    ClearLanguageStrings();
}

bool LoadLanguageFile()
{
    UnloadLanguageFile();
    std::string path;
    if (GetOptFirstRun()) {
        // Having no usable Language.ini is no error: the built-in texts stay and nothing is shown.
        if (!ReadLanguageIni(path))
            return true;
    } else if (GetOptUseLngFile() && !GetOptLngFile().empty()) {
        path = GetLanguageFilePath();
    } else {
        return true;
    }
    CQXLng& lng = GetLanguageFile();
    // The header is read only once the file is open, and a result of 0 is reported like a failed
    // open.
    if (!lng.OpenFile(path) || lng.ReadHeader() == 0) {
        lng.Close();
        ShowErrorMessageArg(kCannotOpenText, path);
        return false;
    }
    std::string why;
    // Validation comes before the first install, so a damaged file never replaces only some of the
    // texts.
    if (!lng.Validate(&why)) {
        GetUiPrompts().ShowError(WithArg(kDamagedText, path) + " (" + why + ")");
        return false;
    }
    // The reader stays open afterwards, because menus and dialogs still ask it for their items.
    lng.ForEachString([](int id, const std::string& text) { InstallLanguageString(id, text); });
    return true;
}

std::string GetUiString(int id)
{
    return LoadUiString(id);
}

void ShowErrorMessage(int id)
{
    GetUiPrompts().ShowError(LoadUiString(id));
}

void ShowErrorMessageArg(int id, const std::string& arg)
{
    GetUiPrompts().ShowError(WithArg(id, arg));
}
