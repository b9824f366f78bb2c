/*
 * Turns a list of video variants into text lines and saves a stream to a file the user picks.
 * DownloadVideoStream checks the address first, then asks for the path, and only then starts the
 * download, so a cancelled dialog fetches nothing.
 */
#include "model/CQXDoc.h"

#include "extract/CQXVideoParser.h"
#include "extract/QXVideoInfo.h"
#include "platform/AppServices.h"
#include "platform/UiPrompts.h"

void CQXDoc::GetVideoFormatList(const std::vector<QXVideoInfo>& list, std::vector<std::string>& lines)
{
    lines.clear();
    // One entry with both dimensions switches the whole list to the detailed form, where an entry
    // without them reads Size:0x0. Each entry gives one line in list order, so indexes match.
    bool sized = false;
    for (const QXVideoInfo& v : list)
        sized = sized || (v.width != 0 && v.height != 0);
    for (const QXVideoInfo& v : list) {
        if (!sized) {
            lines.push_back(v.title);
            continue;
        }
        const std::string line = "Size:" + std::to_string(v.width) + "x" + std::to_string(v.height) +
                                 " Type:" + v.mimeType + " Codec:" + v.codec;
        lines.push_back(line);
    }
}

bool CQXDoc::PromptForFilePath(std::string& path, bool save)
{
    QXFileDialogRequest request;
    request.save = save;
    request.filter = LoadUiString(55490) + "|";
    const std::string ext = LoadUiString(55501);
    // "*" forces no extension.
    request.defaultExt = ext == "*" ? std::string() : ext;
    request.overwritePrompt = save;
    request.mustExist = !save;
    request.initialName = path;
    request.initialFolder = GetOptLastDir();
    QXFileDialogResult result;
    // On cancel or an empty result, path and the remembered folder stay as they were.
    if (!GetUiPrompts().FileDialog(request, result) || result.path.empty())
        return false;
    path = result.path;
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos)
        SetOptLastDir(path.substr(0, slash));
    return true;
}

int CQXDoc::DownloadVideoStream(const std::string& url, const std::string& title)
{
    if (!CQXVideoParser::IsFetchable(url)) {
        GetUiPrompts().ShowError(LoadUiString(59000));
        return 0;
    }
    // The cleaned title is only the suggested name; the user's choice replaces it.
    std::string path = CQXVideoParser::SafeFileName(title);
    if (!PromptForFilePath(path, true))
        return 0;
    return DownloadSingleFile(url, path);
}
