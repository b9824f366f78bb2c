// The download report: an HTML page in "_QXReport" of the download folder
// with a heading, one row per file handled by the run, and a footer. Each
// piece is written whole under the report lock. Remote text is escaped.
#include "model/FormEncoding.h"
#include "model/StringSearch.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/DownloadFolder.h"
#include "model/UrlForms.h"
#include "offline/ReportText.h"
#include "platform/AppServices.h"
#include "platform/QXSystemTime.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

const char* const kVersion = "7.0";

// Ends inside an open table: WriteReportRow adds its rows and WriteReportFooter closes it, so the
// pieces must be written in that order. Localized texts, paths and URLs pass through EscapeHtml
// before they enter the markup.
std::string HeaderText(CQXDoc& doc) {
    const QXProjectSettings& s = doc.GetSettings();
    const std::string title = LoadUiString(65125);
    std::string t;
    t += "<HTML>\r\n<HEAD>\r\n";
    t += "\t<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;\">\r\n";
    t += FillUiFormat("\t<META NAME=\"Generator\" CONTENT=\"Quarrydex v%s\">\r\n", {kVersion});
    t += FillUiFormat("\t<TITLE>Quarrydex %s</TITLE>\r\n", {EscapeHtml(title)});
    t += "</HEAD>\r\n<BODY>\r\n\r\n";

    t += "<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
         ".clsHeading { font-family: Arial; font-size: 16pt; font-weight: bold; }\r\n"
         "TD.clsTitle { font-family: Arial; vertical-align: top; background-color: #FFFFFF; padding: 1px; "
         "font-size: 8pt; }\r\n"
         "TD.clsTitleB { font-family: Arial; vertical-align: top; background-color: #FFFFFF; padding: 1px; "
         "font-size: 8pt; font-weight: bold; }\r\n"
         "TH { font-family: Arial; text-align: center; background-color: #ccc; background-color: #3366cc; "
         "padding: 2px; font-size: 8pt; border-bottom: 1px solid #264E75; border-right: 1px solid #264E75; "
         "border-left: 1px solid #71C2FF; border-top: 1px solid #71C2FF; color: #ffffff; "
         "text-decoration: none; }\r\n"
         "TR.data { font-family: Arial; text-align: left; vertical-align: top; background-color: #EEE; "
         "padding: 4px; font-size: 8pt; }\r\n"
         "BODY { font-family: Arial; font-size: 8pt; }\r\n"
         "TD.tab { font-family: Arial; text-align: center; vertical-align: top; background-color: #EEE; "
         "padding: 0px; font-size: 10pt; font-weight: bold; }\r\n"
         "TD.seltab { font-family: Arial; text-align: center; vertical-align: top; background-color: #DEDEDE; "
         "padding: 0px; font-size: 10pt; font-weight: bold; }\r\n"
         "A.link { font-family: Arial; font-size: 12px; font-weight: bold; color: #003399; "
         "text-decoration: underline; }\r\n"
         "A.link:hover { font-family: Arial; font-size: 12px; font-weight: bold; color: #4273BD; "
         "text-decoration: underline; }\r\n"
         "-->\r\n</STYLE>\r\n\r\n";

    // Clicking a tab shows the elements whose id equals showId and hides the others; an empty
    // showId shows them all. Elements without an id are skipped, which keeps the headings visible.
    // The tabs array repeats the ids of the Tab table below, and a tab missing from it would be
    // hidden like a data row.
    t += "<SCRIPT LANGUAGE=\"JavaScript\">\r\n<!--\r\n"
         "function showRows(showId, selTabId) {\r\n"
         "\tvar tabs = ['tab_all', 'tab_downloaded', 'tab_unchanged', 'tab_cache', 'tab_skipped', 'tab_error'];\r\n"
         "\tvar all = document.getElementsByTagName('*');\r\n"
         "\tfor (var i = 0; i < all.length; i++) {\r\n"
         "\t\tvar e = all[i];\r\n"
         "\t\tif (!e.id) continue;\r\n"
         "\t\tif (tabs.indexOf(e.id) >= 0) { e.className = (e.id == selTabId) ? 'seltab' : 'tab'; continue; }\r\n"
         "\t\te.style.display = (showId == '' || showId == e.id) ? 'block' : 'none';\r\n"
         "\t}\r\n"
         "}\r\n"
         "-->\r\n</SCRIPT>\r\n\r\n";

    t += "<TABLE>\r\n<TR>\r\n<TD class=\"clsTitle\" WIDTH=\"120\"><IMG SRC=\"qxlogo.gif\" ALIGN=\"top\"></TD>\r\n";
    t += FillUiFormat("<TD class=\"clsTitle\"><DIV class=clsHeading>%s</DIV></TD>\r\n", {EscapeHtml(title)});
    t += "</TR>\r\n</TABLE>\r\n\r\n<TABLE CELLSPACING=\"1\" CELLPADDING=\"0\">\r\n";
    t += FillUiFormat("<TR>\r\n<TD class=\"clsTitleB\"WIDTH=\"120\">%s</TD>\r\n<TD class=\"clsTitle\">%s</TD>\r\n</TR>\r\n",
                      {EscapeHtml(LoadUiString(65137)), EscapeHtml(doc.GetProjectPathRef())});
    const char* row = "<TR>\r\n<TD class=\"clsTitleB\">%s</TD>\r\n<TD class=\"clsTitle\">%s</TD>\r\n</TR>\r\n";
    t += FillUiFormat(row, {EscapeHtml(LoadUiString(65138)), EscapeHtml(s.title)});
    // The stored count is not relied on alone: a startUrlCount of 5 with 3 stored URLs gives 3,
    // and a negative count gives 0.
    const int urls = s.singleSite ? 1 : std::max(0, std::min<int>(s.startUrlCount, int(s.startUrls.size())));
    // The password is masked in the raw URL, before escaping can change characters that the mask
    // has to match.
    for (int i = 0; i < urls; ++i)
        t += FillUiFormat(row, {EscapeHtml(LoadUiString(65139)),
                                EscapeHtml(MaskLoginPassword(s.startUrls[size_t(i)], s.password))});
    t += FillUiFormat(row, {EscapeHtml(LoadUiString(65140)), EscapeHtml(s.downloadFolder)});
    t += FillUiFormat(row, {EscapeHtml(LoadUiString(65141)),
                            EscapeHtml(CQXDoc::FormatDateTime(std::time(nullptr), true))});
    t += "</TABLE>\r\n\r\n<BR>\r\n\r\n";

    struct Tab {
        const char* id;
        const char* cls;
        const char* show;
        const char* label;
    };
    // The third value must equal the row id that WriteReportRow writes, such as "cache", or the
    // tab shows no rows. "tab_all" starts as the selected one, in line with all rows being visible
    // at first.
    const Tab tabs[] = {{"tab_all", "seltab", "", "All"},
                        {"tab_downloaded", "tab", "downloaded", "Downloaded"},
                        {"tab_unchanged", "tab", "unchanged", "Unchanged"},
                        {"tab_cache", "tab", "cache", "From Cache"},
                        {"tab_skipped", "tab", "skipped", "Skipped"},
                        {"tab_error", "tab", "error", "Errors"}};
    t += "<TABLE CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\" WIDTH=\"100%\">\r\n<TR>\r\n";
    bool first = true;
    for (const Tab& tab : tabs) {
        if (!first)
            t += "<TD WIDTH=\"2\" style=\"background-color:#FFFFFF\"></TD>\r\n";
        first = false;
        const std::string call = FillUiFormat("javascript:showRows('%s', '%s')", {tab.show, tab.id});
        t += FillUiFormat("<TD class=\"%s\" id=\"%s\" onclick=\"%s\"><A class=\"link\" HREF=\"%s\">%s</A></TD>\r\n",
                          {tab.cls, tab.id, call, call, tab.label});
    }
    // Six tabs with five spacer cells between them make the 11 columns this cell spans; another
    // tab would add two.
    t += "</TR>\r\n<TR>\r\n<TD class=\"seltab\" COLSPAN=\"11\">&nbsp;</TD>\r\n</TR>\r\n</TABLE>\r\n";

    t += "<TABLE WIDTH='100%'>\r\n<TR>\r\n";
    // The order of the headings must follow the six cells of a row in WriteReportRow.
    const std::pair<const char*, int> heads[] = {{"10%", 65126}, {"40%", 65128}, {"10%", 65129},
                                                 {"10%", 65130}, {"15%", 65131}, {"5%", 65133}};
    for (const auto& [width, id] : heads)
        t += FillUiFormat("<TH WIDTH=\"%s\"><B>%s</B></TH>\r\n", {width, EscapeHtml(LoadUiString(id))});
    t += "</TR>\r\n\r\n";
    return t;
}

} // namespace

// Gives local time. tm counts years from 1900 and months from 0, so a tm_year of 124 and a tm_mon
// of 0 stand for January 2024.
std::string CQXDoc::FormatDateTime(std::time_t when, bool withSeconds) {
    std::tm tm{};
    if (!localtime_r(&when, &tm))
        return FormatDateTimeParts(0, 1, 0, -1, -1, -1, withSeconds, LocaleUsesTwelveHourClock());
    return FormatDateTimeParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                               withSeconds, LocaleUsesTwelveHourClock());
}

// The fields are taken as they are, with no time zone conversion; WriteReportRow checks them with
// IsValidSystemTime first.
std::string CQXDoc::FormatDateTime(const QXSystemTime& when, bool withSeconds) {
    return FormatDateTimeParts(when.wYear, when.wMonth, when.wDay, when.wHour, when.wMinute, when.wSecond,
                               withSeconds, LocaleUsesTwelveHourClock());
}

std::string CQXDoc::BuildReportPath() const {
    // The stored folder, or the one in use when the setting is empty; no
    // folder gives no report rather than one at the file system's root.
    std::string folder = ExpandPathMacros(m_settings.downloadFolder);
    if (folder.empty())
        folder = m_settings.effectiveFolder;
    if (folder.empty())
        return std::string();
    // A backslash also counts as a closing separator, so no second one is added after it.
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    // The title becomes a file name: it can name no other folder.
    std::string title = AnsiToUtf8(m_settings.title);
    MakeLegalFileName(title);
    // With folder "/dl/" and title "Site" this gives "/dl/_QXReport/Site_Report.htm".
    std::string path = folder + "_QXReport/" + title + "_Report.htm";
    if (path.size() > kMaxPath)
        path.resize(kMaxPath);
    return path;
}

// The path is stored, not worked out at each use, so a change of folder or title does not move the
// report until the stored path is updated.
void CQXDoc::UpdateReportPath() { m_reportPath = BuildReportPath(); }

// Opening for reading also tests access: a report that exists but cannot be read counts as absent.
bool CQXDoc::ReportFileExists() const {
    if (m_reportPath.empty())
        return false;
    std::FILE* f = std::fopen(m_reportPath.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// The header names the logo without a folder, so it has to lie beside the report. The separator is
// kept: "/r/a.htm" gives "/r/qxlogo.gif", and a path without a folder gives "qxlogo.gif".
std::string CQXDoc::GetReportLogoPath(const std::string& besidePath) {
    const size_t sep = besidePath.find_last_of("/\\");
    return (sep == std::string::npos ? std::string() : besidePath.substr(0, sep + 1)) + "qxlogo.gif";
}

// True with a null file means that reports are switched off and no lock is held. True with a file
// means that m_reportLock stays locked until CloseReportFile, so each successful open needs that
// call. False leaves the lock free.
bool CQXDoc::OpenReportFile(std::FILE*& file) {
    file = nullptr;
    if (!GetGenerateReport())
        return true;
    m_reportLock.lock();
    // The file is made when the run is prepared; it is never created here.
    if (!m_reportPath.empty())
        file = std::fopen(m_reportPath.c_str(), "r+b");
    // Mode "r+b" starts at the beginning, and without the seek a new piece would overwrite the
    // header. Both failures end here, where the lock is given back.
    if (!file || std::fseek(file, 0, SEEK_END) != 0) {
        if (file)
            std::fclose(file);
        file = nullptr;
        m_reportLock.unlock();
        return false;
    }
    return true;
}

// The non-null pointer is the sign that the lock is held. A null file, left by a switched-off
// report or an earlier close, unlocks nothing, and nulling the pointer makes a second call
// harmless.
bool CQXDoc::CloseReportFile(std::FILE*& file) {
    if (file) {
        std::fclose(file);
        file = nullptr;
        m_reportLock.unlock();
    }
    return true;
}

namespace {
// Writes one piece whole under the report lock.
template <class Build> bool WritePiece(CQXDoc& doc, Build build) {
    if (!doc.GetGenerateReport())
        return true;
    // The text is complete before the report lock is taken. Building a row takes the tree lock, so
    // the two are not nested here, and an exception while building leaves the file untouched.
    std::string text;
    try {
        text = build();
    } catch (...) {
        return false;
    }
    std::FILE* f = nullptr;
    if (!doc.OpenReportFile(f))
        return false;
    // f is null if reports were switched off between the test above and the open; nothing is
    // written then.
    if (f)
        std::fwrite(text.data(), 1, text.size(), f);
    doc.CloseReportFile(f);
    return true;
}
} // namespace

bool CQXDoc::WriteReportHeader() {
    return WritePiece(*this, [this] { return HeaderText(*this); });
}

// Picks the row's id, which decides the tab it appears under, and its status text. An incomplete
// download comes first, then a failure with an error code, then kind. A failure with error code 0
// that is not incomplete is therefore shown by its kind.
bool CQXDoc::WriteReportRow(CQXDocNode* node, const std::string& url, bool failed, int errorCode, int kind,
                            const QXSystemTime& modified, std::uint32_t size) {
    return WritePiece(*this, [&] {
        std::string id, status;
        bool incomplete = false;
        if (failed && node) {
            // The node may be changed by other threads, so it is read under the tree lock. The
            // mutex is recursive, so a caller that already holds it does not block itself.
            std::lock_guard<std::recursive_mutex> tree(m_treeLock);
            incomplete = node->GetReason() == QX_REASON_INCOMPLETE;
        }
        if (incomplete) {
            // Its size is the part received, in percent.
            id = "error";
            status = "<FONT COLOR=#FF0000>" + EscapeHtml(QxLoadNodeText(IDS_QX_REASON_INCOMPLETE)) + "</FONT>";
        } else if (failed && errorCode != 0) {
            // Code 404 puts the row under "Errors" with the number filled into the text. The
            // status carries its own FONT markup here, so it must not go through EscapeHtml as the
            // plain texts below do.
            id = "error";
            status = "<FONT COLOR=#FF0000>" + FillUiFormat(LoadUiString(65136), {std::to_string(errorCode)}) +
                     "</FONT>";
        } else {
            // Kind 2 gives "unchanged" and 8 gives "cache"; a kind not listed counts as
            // "downloaded". The ids are the ones the header's tabs filter by.
            switch (kind) {
            case 1: id = "skipped"; status = LoadUiString(65135); break;
            case 2: id = "unchanged"; status = LoadUiString(65142); break;
            case 8: id = "cache"; status = LoadUiString(65245); break;
            default: id = "downloaded"; status = LoadUiString(65134); break;
            }
            status = EscapeHtml(status);
        }
        std::string rowUrl = url, type = "&nbsp;", level = "&nbsp;";
        // With a node its own URL replaces the one passed in. Without one the passed URL is shown
        // and the type and level cells hold a blank, which keeps the row at six cells.
        if (node) {
            std::lock_guard<std::recursive_mutex> tree(m_treeLock);
            rowUrl = node->GetUrl();
            type = EscapeHtml(GetFileTypeGroupName(node->typeGroup));
            level = std::to_string(node->level);
        }
        rowUrl = MaskLoginPassword(rowUrl, GetPassword());
        // A failed file has no date of its own.
        const std::string when = !failed && IsValidSystemTime(modified) ? EscapeHtml(FormatDateTime(modified, false))
                                                                         : "&nbsp;";
        return FillUiFormat("<TR class=\"data\" id=\"%s\">\r\n<TD><CENTER>%s</CENTER></TD>\r\n<TD>%s</TD>\r\n"
                            "<TD><CENTER>%s</CENTER></TD>\r\n<TD><CENTER>%s</CENTER></TD>\r\n"
                            "<TD><CENTER>%s</CENTER></TD>\r\n<TD><CENTER>%s</CENTER></TD>\r\n</TR>\r\n\r\n",
                            {id, status, EscapeHtml(rowUrl), type,
                             EscapeHtml(FormatByteSize(size, false, incomplete)), when, level});
    });
}

// Closes the table left open by the header, so no row may follow it.
bool CQXDoc::WriteReportFooter() {
    return WritePiece(*this, [] { return std::string("</TABLE>\r\n\r\n</BODY>\r\n</HTML>\r\n\r\n"); });
}
