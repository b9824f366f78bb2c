/*
 * Turns a settings record into template text and back, driven by one key table that ties a key
 * name to a field and to the way its value is read or written. Reading goes from the file to
 * lines, looks the first word up in the table and stores the value straight into the caller's
 * record, so keys absent from the text mostly leave their fields alone. File types are written as
 * differences from the built-in lists, which means the record handed to the reader should already
 * hold those lists. Writing builds the whole text in memory, puts it in a temporary file and
 * renames that over the target.
 */
#include "model/CQXTempl.h"

#include "model/BrowserIdentity.h"
#include "model/CQXDoc.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <vector>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A template larger than this is no template; reading stops there.
constexpr std::size_t kMaxTemplateBytes = 16u << 20;

// Int and Flag both live in int fields and read alike, but a Flag is written as 1 for any nonzero
// value. Special keys have no single field behind them and are handled by name, in ReadSpecial and
// in WriteText.
enum class Kind { Int, Flag, Double, String, Char, Special };

// What a key carries. The order is the key table's; the writer follows it.
struct Key {
    const char* name;
    Kind kind;
    // The member pointer that fits the kind must be set, since reader and writer pick it by kind
    // and use it without a null test. Special keys leave all four null.
    int QXProjectSettings::*i = nullptr;
    double QXProjectSettings::*d = nullptr;
    std::string QXProjectSettings::*s = nullptr;
    char QXProjectSettings::*c = nullptr;
    bool secret = false;  // read, never written
};

using S = QXProjectSettings;
// These helpers fill Key by position, with nullptr for the pointers they skip, so a field added to
// or moved within Key has to be matched here.
Key I(const char* n, int S::*m) { return {n, Kind::Int, m}; }
Key F(const char* n, int S::*m) { return {n, Kind::Flag, m}; }
Key D(const char* n, double S::*m) { return {n, Kind::Double, nullptr, m}; }
Key T(const char* n, std::string S::*m, bool secret = false) {
    return {n, Kind::String, nullptr, nullptr, m, nullptr, secret};
}
Key X(const char* n) { return {n, Kind::Special}; }

// Built on the first call and shared by reader and writer. The start URL, file type and URL filter
// keys are listed so that the reader knows them; WriteText emits their lines outside its table
// loop because each may need several.
const std::vector<Key>& Keys() {
    static const std::vector<Key> keys = {
        X("QX_START_URL"), F("QX_SINGLE_URL", &S::singleSite),
        T("QX_USER_ID", &S::userId, true), T("QX_PASSWORD", &S::password, true),
        T("QX_PROJECT_DIR", &S::downloadFolder), T("QX_TITLE", &S::title),
        I("QX_THREADS", &S::connections), I("QX_FILE_TYPES", &S::fileTypeMask),
        F("QX_OFFSITE", &S::allServers), F("QX_LIM_DS", &S::diskLimitOn),
        D("QX_MAX_DS", &S::diskLimit), F("QX_LIM_FQ", &S::fileCountLimitOn),
        I("QX_MAX_FQ", &S::fileCountLimit), F("QX_LIM_MAXFS", &S::largestFileOn),
        D("QX_MAX_MAXFS", &S::largestFile), F("QX_LIM_MINFS", &S::smallestFileOn),
        D("QX_MAX_MINFS", &S::smallestFile), F("QX_LIM_TIME", &S::timeLimitOn),
        I("QX_MAX_TIME", &S::timeLimit), X("QX_TR_UPDATE"), X("QX_TR_HTML"),
        F("QX_TR_INIT", &S::treeInitialise), F("QX_TR_EXTBR", &S::externalViewer),
        F("QX_TR_PR_EXTBR", &S::externalPrinting), F("QX_TR_LIMIT_F", &S::treeLimitOn),
        I("QX_TR_MAX_F", &S::treeLimit), F("QX_TR_STRUCT", &S::siteStructure),
        F("QX_TR_ONLYD", &S::onlyDownloaded), I("QX_DIRSTR", &S::folderLayout),
        I("QX_UMETHOD", &S::updateMethod), I("QX_UPDLINKS", &S::linkConversion),
        I("QX_TIMEOUT", &S::timeout), I("QX_RETRIES", &S::retries),
        F("QX_LIM_L", &S::levelLimitOn), I("QX_MAX_L", &S::levels),
        F("QX_LIM_OL", &S::offsiteLevelLimitOn), I("QX_MAX_OL", &S::offsiteLevels),
        I("QX_DOWN", &S::startingFolderOnly), I("QX_PROTOCOL", &S::protocols),
        I("QX_DETPREV", &S::detailedPreview), I("QX_KEEPHTML", &S::keepPreviewPages),
        X("QX_AGENTID"), T("QX_DEFFNAME", &S::defaultPage), I("QX_REPORT", &S::report),
        I("QX_RENAMEHTML", &S::renamePages), I("QX_PAGEBREAK", &S::pageBreak),
        I("QX_FASTPARSE", &S::fastParsing), I("QX_HTMLLOGIN", &S::loginForms),
        I("QX_HTMLFORMS", &S::forms), I("QX_KEEPLOGFILE", &S::keepLog),
        I("QX_KEEPQUERY", &S::keepQuery), I("QX_DOWNLDPAUSE", &S::pause),
        I("QX_IMAGEALWAYS", &S::imagesAnywhere), I("QX_DELOUTDATED", &S::deleteOutdated),
        T("QX_REFERERURL", &S::referrer), F("QX_CHECKCACHE", &S::checkCache),
        F("QX_NONHTMLALWAYS", &S::othersAnywhere),
        F("QX_CONVERTWHENDWNLD", &S::convertWhileDownloading),
        F("QX_CUSTOMERRORPAGE", &S::customErrorPage),
        F("QX_USEXPARSER", &S::professionalParser), F("QX_PROCESSSCRIPT", &S::analyseScripts),
        F("QX_PROCESSEVENTS", &S::processEvents),
        F("QX_REPLACESCRIPTLINK", &S::replaceScriptLinks),
        I("QX_DOWNLOADMETHOD", &S::downloadMethod), F("QX_CONVERTFLASHLINKS", &S::flashLinks),
        I("QX_COPYPRTO", &S::exportTarget), T("QX_COPYPRDIRNAME", &S::exportFolder),
        F("QX_COPYPROJECT", &S::exportProject), F("QX_COPYDOWNLOAD", &S::exportDownloads),
        T("QX_COPYPRZIPPASSWORD", &S::exportPassword, true),
        {"QX_DELIMITER", Kind::Char, nullptr, nullptr, nullptr, &S::delimiter},
        I("QX_NODEEXPORTINFO", &S::nodeExportInfo), F("QX_AUTOEXPORT", &S::exportAfterDownload),
        X("QX_FILE_EXT"), X("QX_URL_FILTER"),
    };
    return keys;
}

// A fixed set of characters instead of isspace, so the result does not change with the locale and
// bytes above 127 need no cast.
bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f'; }

std::string_view SkipBlanks(std::string_view t) {
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    return t;
}

// The first blank-delimited word; t moves past it.
std::string_view TakeWord(std::string_view& t) {
    // Without a word left, the result is empty and t ends up empty too, so callers can keep taking
    // words and test for emptiness afterwards.
    t = SkipBlanks(t);
    std::size_t n = 0;
    while (n < t.size() && !IsBlank(t[n])) ++n;
    std::string_view w = t.substr(0, n);
    t.remove_prefix(n);
    return w;
}

// Folds ASCII letters only, so "qx_title" finds "QX_TITLE" while bytes above 127 must be
// identical.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// A number word as written by "%f" (or any decimal form); false for none.
bool ParseDoubleWord(std::string_view w, double& out) {
    double v = 0;
    // from_chars ignores the locale and stops at the first character that does not fit, so "12.5x"
    // gives 12.5. It also accepts "inf" and "nan", which is why the finite test follows. On
    // failure out keeps its old value.
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A pattern or extension word: its enclosing double quotes removed.
std::string Unquote(std::string_view w) {
    // At most one quote goes from each end. The second test looks at what the first left, so a
    // word that is a single quote becomes empty.
    if (!w.empty() && w.front() == '"') w.remove_prefix(1);
    if (!w.empty() && w.back() == '"') w.remove_suffix(1);
    return std::string(w);
}

std::string FormatDouble(double v) {
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that makes 317 characters, so 400 is enough for to_chars to succeed.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, std::isfinite(v) ? v : 0.0,
                           std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

// A value put between quotes: line breaks would start a new key line.
std::string OneLine(const std::string& v) {
    std::string out = v;
    for (char& ch : out)
        if (ch == '\r' || ch == '\n') ch = ' ';
    return out;
}

// The value goes in as it is: callers with free text must use QuotedLine, which removes line
// breaks first.
void Line(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += " \t\t";
    out += value;
    out += "\r\n";
}

void QuotedLine(std::string& out, const char* key, const std::string& value) {
    Line(out, key, "\"" + OneLine(value) + "\"");
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Fields a run relies on are kept in their ranges, as the project file does.
void ClampRanges(QXProjectSettings& s) {
    // A file may hold any number, so the fields are pulled to the nearest bound instead of being
    // refused: a timeout of 5 becomes 10, one of 900 becomes 600.
    s.connections = Clamp(s.connections, 1, CQXDoc::kMaxWorkers);
    s.pause = Clamp(s.pause, 0, 3600);
    s.timeout = Clamp(s.timeout, 10, 600);
    s.retries = Clamp(s.retries, 0, 100);
    s.startUrlCount = Clamp(s.startUrlCount, 1, kQXMaxStartUrls);
}

// The name comes from the key table, not from the file, so a case-sensitive comparison is enough.
// urlCount belongs to the caller and runs on from line to line. A name without a branch of its own
// ends up in the URL rule parser, so a new special key needs a test before the last return.
bool ReadSpecial(std::string_view name, std::string_view value, QXProjectSettings& s, int& urlCount) {
    if (name == "QX_START_URL") {
        std::string url = CQXTempl::ReadString(value);
        // Start URLs past the limit are dropped, yet the line still counts as accepted. An empty
        // URL uses up a slot like any other.
        if (urlCount < kQXMaxStartUrls) s.startUrls[static_cast<std::size_t>(urlCount++)] = url;
        return true;
    }
    if (name == "QX_TR_UPDATE") {
        // Starting from the current setting keeps it when the line holds no number. A value of 3
        // is stored as 2.
        int v = s.treeUpdate;
        CQXTempl::ReadInt(value, v);
        s.treeUpdate = v == 3 ? 2 : v;
        return true;
    }
    if (name == "QX_TR_HTML") {
        int v = 0;
        // Two masks stand behind this key: nonzero selects 1 and zero selects 511. WriteText does
        // the reverse, writing "1" for a mask of exactly 1 and "0" for other masks.
        if (CQXTempl::ReadInt(value, v)) s.treeFileTypes = v ? 1 : 511;
        return true;
    }
    if (name == "QX_AGENTID") {
        ParseUserAgent(CQXTempl::ReadString(value), s.identity, s.identityVersion, s.ownIdentity);
        return true;
    }
    if (name == "QX_FILE_EXT") return CQXTempl::ParseFileTypeLine(value, s);
    return CQXTempl::ParseUrlRuleLine(value, s);
}

} // namespace

// ---------------------------------------------------------------------------
// Value readers
// ---------------------------------------------------------------------------

bool CQXTempl::ReadInt(std::string_view text, int& value) {
    // Reads the leading number and ignores what follows, so "12abc" gives 12. Without a digit the
    // result is false and value is unchanged, which lets callers preset a default.
    text = SkipBlanks(text);
    std::size_t n = 0;
    if (n < text.size() && (text[n] == '-' || text[n] == '+')) ++n;
    // Remembers where the digits begin, so that a sign on its own is told apart from a number.
    std::size_t digits = n;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    if (n == digits) return false;
    long long v = 0;
    std::string_view num = text.substr(0, n);
    // from_chars takes a minus sign but no plus sign.
    if (num.front() == '+') num.remove_prefix(1);
    auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    // On overflow from_chars leaves v untouched, so the limit has to be chosen from the sign here.
    // Numbers that fit long long but not int are cut on the next line: "3000000000" gives
    // 2147483647.
    if (r.ec == std::errc::result_out_of_range) v = num.front() == '-' ? INT32_MIN : INT32_MAX;
    value = static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    return true;
}

// Differs from ReadInt on bad input: a word that is no number stores 0 and returns true. The value
// is left alone only when there is no word at all.
bool CQXTempl::ReadDouble(std::string_view text, double& value) {
    std::string_view w = TakeWord(text);
    if (w.empty()) return false;
    double v = 0;
    value = ParseDoubleWord(w, v) ? v : 0;
    return true;
}

bool CQXTempl::ScanQuotedString(std::string_view& pos, std::string& out) {
    out.clear();
    pos = SkipBlanks(pos);
    // Text before the opening quote is passed over, not refused.
    std::size_t open = pos.find('"');
    if (open == std::string_view::npos) return false;
    std::size_t i = open + 1;
    for (;;) {
        std::size_t q = pos.find('"', i);
        if (q == std::string_view::npos) {
            // An unclosed string uses up the rest of the text, so a caller scanning for further
            // strings does not start again inside it.
            pos = pos.substr(pos.size());
            return false;
        }
        // A doubled quote belongs to the content, so the search goes on behind both characters.
        // For "a""b" x the result is a""b and pos is left at the blank before x.
        if (q + 1 < pos.size() && pos[q + 1] == '"') {
            i = q + 2;
            continue;
        }
        out.assign(pos.substr(open + 1, q - open - 1));
        pos.remove_prefix(q + 1);
        break;
    }
    while (!out.empty() && IsBlank(out.back())) out.pop_back();
    return true;
}

// A value without proper quotes yields an empty string, so a string setting is cleared by such a
// line where a numeric one would keep its old value.
std::string CQXTempl::ReadString(std::string_view text) {
    std::string out;
    ScanQuotedString(text, out);
    return out;
}

// The line holds group, flag, extension and two optional sizes. Flag 0 or 1 disables or enables
// the extension, 2 takes it out of the list. With flag 1 and the sizes -1 and 500, the entry is
// enabled with no lower limit and an upper limit of 500.
bool CQXTempl::ParseFileTypeLine(std::string_view text, QXProjectSettings& s) {
    int group = 0, flag = 0;
    // Each TakeWord moves text on, and the declarators are evaluated from left to right, so the
    // words arrive in file order.
    std::string_view w1 = TakeWord(text), w2 = TakeWord(text), w3 = TakeWord(text);
    if (!ReadInt(w1, group) || !ReadInt(w2, flag) || w3.empty()) return false;
    CQXCustomArray* list = s.GetFileTypeList(group);
    if (!list) return false;
    std::string ext = Unquote(w3);
    if (ext.empty()) return false;
    if (ext.size() > QXFileTypeEntry::kMaxExtension) ext.resize(QXFileTypeEntry::kMaxExtension);
    QXFileTypeEntry probe = QXFileTypeEntry::Make(ext, flag != 0);
    // The line is accepted whether or not the list held the extension, and any sizes behind it are
    // not looked at.
    if (flag == 2) {
        CQXDoc::RemoveExtension(*list, ext);
        return true;
    }
    // Missing sizes stay at -1 and leave their limits off. A word that is present but unreadable
    // counts as 0, which switches the limit on with that size.
    double sizes[2] = {-1, -1};
    for (double& v : sizes) {
        std::string_view w = TakeWord(text);
        if (!w.empty() && !ParseDoubleWord(w, v)) v = 0;
    }
    // An entry already in the list is changed in place, so repeating an extension updates it
    // instead of adding a second one.
    QXFileTypeEntry* e = CQXDoc::FindListEntry(*list, probe, false);
    if (!e) {
        if (list->GetRecordSize() != static_cast<int>(sizeof(QXFileTypeEntry)))
            list->SetRecordSize(sizeof(QXFileTypeEntry));
        if (!list->Add(&probe)) return false;
        // The limits below must go into the list's own record, so the pointer is fetched back from
        // the list's end instead of using the local probe.
        e = static_cast<QXFileTypeEntry*>(list->GetAt(list->GetSize() - 1));
    }
    e->enabled = flag != 0 ? 1 : 0;
    // A negative size (written as -1) turns that limit off.
    e->minLimitOn = sizes[0] >= 0 ? 1 : 0;
    e->minSize = sizes[0] >= 0 ? sizes[0] : 0;
    e->maxLimitOn = sizes[1] >= 0 ? 1 : 0;
    e->maxSize = sizes[1] >= 0 ? sizes[1] : 0;
    return true;
}

bool CQXTempl::ParseUrlRuleLine(std::string_view text, QXProjectSettings& s) {
    int action = 0, protocols = 0;
    std::string_view w[5];
    for (auto& x : w) x = TakeWord(text);
    // Emptiness is tested on the raw words. An empty pattern is written as two quotes and so still
    // counts as a word; Unquote then turns it into the empty pattern that matches anything.
    if (!ReadInt(w[0], action) || !ReadInt(w[1], protocols) || w[2].empty() || w[3].empty() ||
        w[4].empty())
        return false;
    auto rule = std::make_unique<CQXUrl>();
    rule->action = action;
    rule->protocols = protocols;
    rule->serverPattern = Unquote(w[2]);
    rule->directoryPattern = Unquote(w[3]);
    rule->filePattern = Unquote(w[4]);
    // A rule equal to one already present is dropped and the line still counts as accepted, so
    // reading the same template twice does not double the rules.
    if (!s.urlFilters.Contains(rule.get())) s.urlFilters.Add(std::move(rule));
    return true;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool CQXTempl::Read(const std::string& path, QXProjectSettings& s) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // One buffer of 16 MiB is filled by a single read. A shorter file sets the stream's fail
    // state, so the length comes from gcount and not from the stream's state.
    std::string text(kMaxTemplateBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return ReadText(text, s);
}

// Settings are stored as the lines come, so a false result does not mean the record is unchanged.
// The file type and URL rule lists are not emptied first: their lines are applied on top of what
// the record holds.
bool CQXTempl::ReadText(std::string_view text, QXProjectSettings& s) {
    const auto& keys = Keys();
    int urlCount = 0;
    bool seen = false, ok = true;
    while (!text.empty()) {
        // A last line without a line feed gives npos, for which substr takes the remainder and the
        // step below empties the text, ending the loop.
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::string_view rest = line;
        std::string_view word = TakeWord(rest);
        // Skips empty lines and comment lines. The row of slashes that WriteText puts at the top
        // is one word starting with "//" and is skipped here as well.
        if (word.empty() || (word.size() >= 2 && word.substr(0, 2) == "//")) continue;
        const Key* key = nullptr;
        for (const Key& k : keys)
            if (EqualsNoCase(word, k.name)) {
                key = &k;
                break;
            }
        // Unknown keys are passed over without affecting the result.
        if (!key) continue;
        seen = true;
        std::string_view value = rest;
        switch (key->kind) {
        case Kind::Int:
        case Kind::Flag:
            // The return value is ignored on purpose of the result: a key without a readable
            // number keeps its field and does not make the reading fail.
            ReadInt(value, s.*(key->i));
            break;
        case Kind::Double:
            ReadDouble(value, s.*(key->d));
            break;
        case Kind::String:
            s.*(key->s) = ReadString(value);
            break;
        case Kind::Char: {
            std::string v = ReadString(value);
            s.*(key->c) = v.empty() ? '\0' : v[0];
            break;
        }
        case Kind::Special:
            // A refused list line makes the final result false, but reading goes on so that the
            // settings after it are still applied.
            if (!ReadSpecial(key->name, value, s, urlCount)) ok = false;
            break;
        }
    }
    // The count is taken from this text alone, not from the record's earlier count; it must not be
    // 0, so text without start URL lines gives 1.
    s.startUrlCount = urlCount > 0 ? urlCount : 1;
    ClampRanges(s);
    return seen && ok;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void CQXTempl::WriteFileTypeLines(std::string& out, const CQXCustomArray& list, int group) {
    // The built-in list is rebuilt here for comparison, so an unchanged group writes no lines.
    CQXCustomArray base(sizeof(QXFileTypeEntry));
    CQXDoc::SetDefaultFileTypes(base, group);
    auto line = [&](const QXFileTypeEntry& e, int flag, bool sizes) {
        char head[16];
        std::snprintf(head, sizeof head, "%2d %d ", group, flag);
        std::string v = head;
        v += "\"" + std::string(e.GetExtension()) + "\"";
        if (sizes) {
            // A limit that is off is written as -1.000000, whatever size the entry still holds;
            // ParseFileTypeLine turns negative sizes back into an off limit.
            v += " " + FormatDouble(e.minLimitOn ? e.minSize : -1);
            v += " " + FormatDouble(e.maxLimitOn ? e.maxSize : -1);
        }
        Line(out, "QX_FILE_EXT", v);
    };
    for (int i = 0; i < list.GetSize(); ++i) {
        const auto* e = static_cast<const QXFileTypeEntry*>(list.GetAt(i));
        // An entry with an empty extension ends the list.
        if (!e || e->extension[0] == '\0') break;
        const QXFileTypeEntry* b = CQXDoc::FindListEntry(base, *e, true);
        bool same = b && b->minLimitOn == e->minLimitOn && b->maxLimitOn == e->maxLimitOn &&
                    b->minSize == e->minSize && b->maxSize == e->maxSize;
        if (!same) line(*e, e->enabled ? 1 : 0, true);
    }
    for (int i = 0; i < base.GetSize(); ++i) {
        const auto* b = static_cast<const QXFileTypeEntry*>(base.GetAt(i));
        // Built-in entries that are gone need a line of their own, or reading into a record with
        // the built-in list would bring them back. Sizes are left out because the parser returns
        // before reading them for flag 2.
        if (b && !CQXDoc::FindListEntry(list, *b, false)) line(*b, 2, false);
    }
}

void CQXTempl::WriteUrlRuleLines(std::string& out, const CQXUrlArray& rules) {
    // List order is kept, because CQXUrlArray::Match lets a later matching rule replace the score
    // of an earlier one with the same action.
    for (int i = 0; i < rules.GetSize(); ++i) {
        const CQXUrl* r = rules.GetAt(i);
        // Two ints of at most 11 characters, two blanks and the terminator need 25 bytes.
        char head[32];
        std::snprintf(head, sizeof head, "%d %2d ", r->action, r->protocols);
        Line(out, "QX_URL_FILTER",
             std::string(head) + "\"" + OneLine(r->serverPattern) + "\" \t\"" +
                 OneLine(r->directoryPattern) + "\" \t\"" + OneLine(r->filePattern) + "\"");
    }
}

std::string CQXTempl::WriteText(const QXProjectSettings& s) {
    std::string out(77, '/');
    out += "\r\n// Quarrydex Template\r\n//\r\n\r\n";
    // At least one start URL line is written, even if the URL is empty, and exactly one for a
    // single-site project.
    const int urls = s.singleSite ? 1 : Clamp(s.startUrlCount, 1, kQXMaxStartUrls);
    for (int i = 0; i < urls; ++i) QuotedLine(out, "QX_START_URL", s.startUrls[static_cast<std::size_t>(i)]);
    for (const Key& k : Keys()) {
        if (k.secret) continue;
        // As a std::string the name is compared by its text below; comparing two char pointers
        // would compare addresses.
        const std::string name = k.name;
        switch (k.kind) {
        case Kind::Int: Line(out, k.name, std::to_string(s.*(k.i))); break;
        case Kind::Flag: Line(out, k.name, s.*(k.i) ? "1" : "0"); break;
        case Kind::Double: Line(out, k.name, FormatDouble(s.*(k.d))); break;
        case Kind::String: QuotedLine(out, k.name, s.*(k.s)); break;
        // A zero delimiter is written as an empty string, which ReadText turns back into zero.
        case Kind::Char: QuotedLine(out, k.name, s.*(k.c) ? std::string(1, s.*(k.c)) : std::string()); break;
        case Kind::Special:
            if (name == "QX_TR_UPDATE") {
                Line(out, k.name, std::to_string(s.treeUpdate));
            } else if (name == "QX_TR_HTML") {
                Line(out, k.name, s.treeFileTypes == 1 ? "1" : "0");
            } else if (name == "QX_AGENTID") {
                std::string agent;
                // If no agent string can be built the key is left out, and a later read keeps the
                // identity its record already has.
                if (BuildUserAgent(s.identity, s.identityVersion, s.ownIdentity, agent))
                    QuotedLine(out, k.name, agent);
            }
            break;
        }
    }
    static constexpr int kWriteOrder[] = {QX_FT_HTML, QX_FT_IMAGE, QX_FT_AUDIO, QX_FT_VIDEO,
                                          QX_FT_SCRIPT, QX_FT_DOCUMENT, QX_FT_ARCHIVE, QX_FT_OTHER};
    // The list pointer is dereferenced without a test, so a group named in this order must have a
    // list in the record.
    for (int group : kWriteOrder) WriteFileTypeLines(out, *s.GetFileTypeList(group), group);
    WriteUrlRuleLines(out, s.urlFilters);
    return out;
}

bool CQXTempl::Write(const std::string& path, const QXProjectSettings& s) {
    if (path.empty()) return false;
    const std::string text = WriteText(s);
    // The temporary file is made beside the target, since rename cannot move a file to another
    // file system.
    std::string tmpl = path + ".XXXXXX";
    // mkstemp writes the chosen name over the six X characters, so it needs a writable,
    // zero-terminated buffer. The same buffer later names the file for rename and unlink.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        // write may take fewer bytes than asked, so the loop continues from what is done. Zero or
        // an error ends it as a failure.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // The call stands before "&& ok" so that fsync and close run even after a failed write; the
    // other way round would leave the descriptor open.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // Renaming comes last, after the data is flushed and closed, so the target holds either its
    // old content or the complete new text. On failure the temporary file is removed and the old
    // target stays.
    if (ok) ok = ::rename(name.data(), path.c_str()) == 0;
    if (!ok) ::unlink(name.data());
    return ok;
}
