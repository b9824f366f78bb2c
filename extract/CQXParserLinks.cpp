// Link hand-back: found links become absolute addresses and new waiting
// nodes of the contents tree. Also the text tests and decoding it uses.
#include "extract/CQXParser.h"
#include "extract/QXPageCharset.h"
#include "model/FormEncoding.h"
#include "model/StringSearch.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/FileTypes.h"
#include "model/UrlForms.h"
#include "model/UrlIndex.h"
#include "extract/LinkReplace.h"
#include "extract/LinkMemo.h"
#include "extract/SavedTargetMemo.h"
#include "extract/SiteLinkMemo.h"
#include "platform/AsciiCase.h"
#include "platform/BriefLock.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <bitset>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// QXProjectSettings::folderLayout of "One directory".
constexpr int kOneDirectoryLayout = 2;

struct NamedRef {
    const char* name; // without '&' and ';'
    int code;
};

// Named references: the four markup ones, then Latin-1 160..255 in code order.
const char* const kLatin1Names[96] = {
    "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo",
    "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
    "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",
    "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
    "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash",
    "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde",
    "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc",
    "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave",
    "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml"};

struct RefTable {
    std::string text[100]; // "&name;"
    int code[100];
    RefTable() {
        const NamedRef first[4] = {{"quot", 34}, {"amp", 38}, {"lt", 60}, {"gt", 62}};
        for (int i = 0; i < 4; ++i) {
            text[i] = std::string("&") + first[i].name + ";";
            code[i] = first[i].code;
        }
        for (int i = 0; i < 96; ++i) {
            text[4 + i] = std::string("&") + kLatin1Names[i] + ";";
            code[4 + i] = 160 + i;
        }
    }
};

const RefTable& Refs() {
    static const RefTable t;
    return t;
}

// Text of a character code: ASCII as one byte, others in UTF-8.
int EncodeCode(unsigned long code, char* out) {
    if (code < 0x80) {
        out[0] = char(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = char(0xC0 | (code >> 6));
        out[1] = char(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = char(0xE0 | (code >> 12));
        out[1] = char(0x80 | ((code >> 6) & 0x3F));
        out[2] = char(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (code >> 18));
    out[1] = char(0x80 | ((code >> 12) & 0x3F));
    out[2] = char(0x80 | ((code >> 6) & 0x3F));
    out[3] = char(0x80 | (code & 0x3F));
    return 4;
}

// Replaces every occurrence of ref by its text, in one pass; a replacement
// is read again, so that "&amp;amp;" ends as "&" as repeated passes would.
// False when ref does not occur.
bool ReplaceRef(std::string& s, std::string_view ref, int code) {
    char enc[4];
    const int encLen = EncodeCode(unsigned(code), enc);
    size_t r = s.find(ref);
    if (r == std::string::npos)
        return false;
    size_t w = r;
    char* d = s.data();
    const size_t n = s.size();
    while (r < n) {
        if (d[r] == '&' && n - r >= ref.size() && std::memcmp(d + r, ref.data(), ref.size()) == 0) {
            // Put the replacement back on the read side and look at it again.
            r += ref.size() - size_t(encLen);
            std::memcpy(d + r, enc, size_t(encLen));
            if (encLen == 1 && enc[0] == '&')
                continue;
            std::memmove(d + w, d + r, size_t(encLen));
            w += size_t(encLen);
            r += size_t(encLen);
            continue;
        }
        d[w++] = d[r++];
    }
    s.resize(w);
    return true;
}

// The bytes that follow an '&' in s.
std::bitset<256> BytesAfterAmpersands(const std::string& s) {
    std::bitset<256> after;
    for (size_t a = s.find('&'); a != std::string::npos && a + 1 < s.size(); a = s.find('&', a + 1))
        after.set(static_cast<unsigned char>(s[a + 1]));
    return after;
}

} // namespace

void DecodeEntities(std::string& s) {
    if (s.find('&') == std::string::npos)
        return;
    const RefTable& t = Refs();
    // A reference is looked for only when its first letter follows an '&'
    // of the text as it is then ("&amp;" makes new ones).
    std::bitset<256> after = BytesAfterAmpersands(s);
    for (int i = 0; i < 100; ++i)
        if (after.test(static_cast<unsigned char>(t.text[i][1])) && ReplaceRef(s, t.text[i], t.code[i]))
            after = BytesAfterAmpersands(s);
    // Numeric references.
    std::string out;
    out.reserve(s.size());
    size_t pos = 0, semi = std::string::npos;
    bool semiKnown = false;
    std::string pending; // replacement to be read again ('&' from "&#38;")
    while (pos < s.size()) {
        const size_t a = s.find("&#", pos);
        if (a == std::string::npos)
            break;
        if (!semiKnown || (semi != std::string::npos && semi < a + 2)) {
            semi = s.find(';', a + 2);
            semiKnown = true;
        }
        if (semi == std::string::npos)
            break;
        const char* p = s.data() + a + 2;
        const char* e = s.data() + semi;
        const bool hex = p < e && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;
        unsigned long v = 0;
        for (; p < e; ++p) {
            int digit;
            if (*p >= '0' && *p <= '9')
                digit = *p - '0';
            else if (hex && std::isxdigit(static_cast<unsigned char>(*p)))
                digit = (std::tolower(static_cast<unsigned char>(*p)) - 'a') + 10;
            else
                break;
            v = v * (hex ? 16 : 10) + unsigned(digit);
            if (v > 0x10FFFF)
                break;
        }
        if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
            out.append(s, pos, a + 2 - pos);
            pos = a + 2;
            continue;
        }
        out.append(s, pos, a - pos);
        pos = semi + 1;
        if (v < 32)
            continue;
        char enc[4];
        const int len = EncodeCode(v, enc);
        if (len == 1 && enc[0] == '&') {
            // Read the '&' again with what follows it.
            s[semi] = '&';
            pos = semi;
            semiKnown = false;
            continue;
        }
        out.append(enc, size_t(len));
    }
    out.append(s, std::min(pos, s.size()), std::string::npos);
    s.swap(out);
}

void RemoveTabs(std::string& s) { s.erase(std::remove(s.begin(), s.end(), '\t'), s.end()); }

bool IsFollowableUrl(std::string_view t) {
    const size_t colon = t.find(':');
    if (colon == std::string_view::npos)
        return true;
    if (colon == 1)
        return std::isalpha(static_cast<unsigned char>(t[0])) != 0;
    const std::string_view scheme = t.substr(0, colon);
    for (std::string_view s : {"http", "https", "ftp", "file"})
        if (FindNoCase(scheme, s) >= 0)
            return true;
    // A ':' after a '/', '?' or '#' ends no scheme: "//host:81/x", "/wiki/Help:Contents".
    return scheme.find_first_of("/\\?#") != std::string_view::npos;
}

bool ReplaceFirstOccurrence(std::string& str, std::string_view oldText, std::string_view newText) {
    if (oldText.empty())
        return false;
    const size_t p = str.find(oldText);
    if (p == std::string::npos)
        return false;
    str.replace(p, oldText.size(), newText);
    return true;
}

namespace {

// A candidate never holds these (a value of a script or a style, not an
// address); an "&quot;" holds its ';'.
bool HasNoCandidateStoppers(std::string_view text) {
    for (const char c : text)
        switch (c) {
        case '"': case '\'': case '@': case ';': case '(': case ')': return false;
        default: break;
        }
    return true;
}

} // namespace

bool IsLinkCandidate(std::string& str) {
    if (str.empty())
        return false;
    const std::string_view work = std::string_view(str).substr(0, str.size() >= 260 ? 259 : str.size());
    static constexpr std::string_view kSchemes[] = {"http://", "https://", "ftp://", "file://"};
    bool hasScheme = false;
    // Every scheme ends in "://": without it none can match.
    if (work.find("://") != std::string_view::npos)
        for (std::string_view s : kSchemes)
            hasScheme = hasScheme || FindNoCase(work, s) >= 0;
    if (hasScheme) {
        // The checks read the text as it came, before the cut below.
        const std::string copy(work);
        for (std::string_view s : kSchemes) {
            const int p = FindNoCase(str, s);
            if (p > 0) {
                str.erase(0, size_t(p));
                const size_t blank = str.find(' ');
                if (blank != std::string::npos)
                    str.resize(blank);
            }
        }
        return HasNoCandidateStoppers(copy);
    }
    if (work.back() == '/')
        return true;
    // Each test alone refuses; the cheap ones go before the file-type lists.
    if (!HasNoCandidateStoppers(work))
        return false;
    if (work[0] == '.' && (work.size() < 2 || std::isalnum(static_cast<unsigned char>(work[1]))))
        return false;
    return GetUrlTypeGroup(work) != 0;
}

void CQXParser::SetPageTitle(CQXDocNode* node, const std::string& title) {
    if (!node || title.empty())
        return;
    const std::string old = node->GetTitle();
    if (old.empty() || old.find('(') != std::string::npos)
        return;
    std::string t = title;
    DecodeEntities(t);
    t = QxFoldWhiteSpace(t);
    if (t.empty())
        return;
    node->SetTitle(t + " (" + old + ")");
}

namespace {

bool IsSwfName(std::string_view link) {
    const std::string name = GetUrlFileName(link);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string ext = name.substr(dot + 1);
    return FindWordNoCase(ext.c_str(), "swf") != nullptr;
}

std::string TitleOf(std::string_view link, const std::string& absolute) {
    std::string name = GetUrlFileName(link);
    return name.empty() ? absolute : name;
}

// A link made ready before the batch lock: all that reads neither the tree
// nor what other batches change.
struct PreparedLink {
    bool skip = true;
    bool resolved = false; // absolute made and followable; else the batch makes it
    bool rootRelative = false;
    bool nameMade = false; // named and local: the local name of absolute as a page
    bool nameSets = false;
    bool mapMade = false; // the conversion parts for an absolute the batch leaves as it is
    bool mapRoot = false;
    bool mapSets = false;
    bool replace = false; // written becomes localText in the tag, after the batch
    bool toRemember = false; // the memo keeps this link's outcome (written is its text)
    bool scriptText = false; // a string of an inline script: changed only for a file of the copy
    bool escape = false; // the text written for it escapes its bytes above 0x7F (a page in a legacy set)
    bool siteKeep = false; // the site's memo keeps this link's file when its target is saved
    QXSiteLinkMemo::Context siteContext;
    std::uint64_t keyHash = 0; // of absolute's URL index key (resolved links)
    std::string written; // the link as the page writes it (converted pages only)
    std::string absolute, named, local, mapped, file, localText;
    std::string online; // the online text of a link to a failed target
};

// What a batch's links are made ready with.
struct PrepareInputs {
    CQXDoc* doc;
    int tagIndex;
    const std::string& base;
    const std::string& pageUrl;
    const std::string& holder;
    std::string_view holderFolder;
    bool convert;
    bool savedCopy; // links read back from a saved copy: the batch resolves them
    bool name;      // the local name is read for known targets too
    bool map;
    std::string_view charset; // of the page scanned; empty when none is known
    bool legacyCharset;
};

void PrepareLink(std::string& s, PreparedLink& p, const PrepareInputs& in) {
    p.skip = true;
    p.resolved = p.nameMade = p.mapMade = p.replace = false;
    if (s.empty())
        return;
    if (in.convert)
        p.written.assign(s);
    p.escape = QxHasHighBytes(s) ? QxLinkToUtf8(s, in.charset, in.legacyCharset) : in.legacyCharset;
    DecodeEntities(s);
    RemoveTabs(s);
    if (s.size() > QX_MAX_LINK_TEXT)
        s.resize(QX_MAX_LINK_TEXT);
    TrimString(s);
    // An empty value names no file; it would only resolve to the page's folder.
    if (s.empty())
        return;
    p.skip = false;
    if (in.tagIndex == QX_TAG_BASE || in.savedCopy)
        return;
    PrefixQueryLinkWithPageName(s, in.base, in.pageUrl);
    p.rootRelative = false;
    in.doc->MakeAbsoluteUrl(s, p.absolute, in.base, in.pageUrl, &p.rootRelative);
    // Only a local page may name a local file.
    if (!IsFollowableUrl(s) || p.absolute.empty() ||
        (StartsWithNoCase(p.absolute, "file://") && !StartsWithNoCase(in.pageUrl, "file://"))) {
        p.skip = true;
        return;
    }
    p.resolved = true;
    p.keyHash = HashUrlIndexKey(p.absolute, false);
    int sets = 0;
    if (in.name) {
        p.named = p.absolute;
        in.doc->MakeLocalFileName(p.named, p.local, true, true, &sets);
        p.nameMade = true;
        p.nameSets = sets != 0;
    }
    if (!in.map || s[0] == '#')
        return;
    const bool isPage = in.tagIndex != QX_TAG_IMG;
    if (s != "#" && p.absolute.find('#') == std::string::npos) {
        p.mapRoot = p.rootRelative;
        if (isPage && p.nameMade) {
            p.mapped = p.named;
            p.file = p.local;
            p.mapSets = p.nameSets;
        } else {
            p.mapped = p.absolute;
            sets = 0;
            in.doc->MakeLocalFileName(p.mapped, p.file, true, isPage, &sets);
            p.mapSets = sets != 0;
        }
    } else {
        p.mapped.clear();
        p.mapRoot = false;
        in.doc->MakeAbsoluteUrl(s, p.mapped, in.base, in.holder, &p.mapRoot);
        sets = 0;
        in.doc->MakeLocalFileName(p.mapped, p.file, true, isPage, &sets);
        p.mapSets = sets != 0;
    }
    CQXDoc::MapNamedLinkText(p.file, in.holderFolder, p.mapped, p.localText);
    p.mapMade = true;
}

bool MovedExtensions(CQXDoc* doc) {
    return std::atomic_ref<int>(doc->m_settings.movedExtensions).load(std::memory_order_relaxed) != 0;
}

// What the site's memo of links holds for.
QXSiteLinkMemo::State SiteLinksState(CQXDoc* doc) {
    return {doc, doc->SavedTargetsEpoch(), doc->m_namingVersion.load(std::memory_order_acquire),
            (doc->GetLinkConversion() & 0xFF) | (doc->GetConvertDuringDownload() != 0 ? 0x100 : 0) |
                (doc->m_convertAll.load(std::memory_order_relaxed) != 0 ? 0x200 : 0)};
}

// A link found in the site's memo: the file it names is saved; this page
// gets its own relative text for it, as PrepareLink and the batch would
// make it.
void UseSiteOutcome(const QXSiteLinkMemo::Outcome& known, const std::string& written, PreparedLink& p,
                    const PrepareInputs& in) {
    p.skip = true;
    p.replace = true;
    p.written.assign(written);
    p.file.assign(known.file);
    CQXDoc::MapNamedLinkText(p.file, in.holderFolder, known.fragment, p.localText);
    if (in.legacyCharset)
        QxEscapeHighBytes(p.localText);
    if (known.setsNameChanged)
        in.doc->SetLocalNameChanged(1);
}

std::string_view FragmentOf(std::string_view url) {
    const size_t hash = url.find('#');
    return hash == std::string_view::npos ? std::string_view() : url.substr(hash);
}

// The memo's key for the strings of inline scripts (no tag's index).
constexpr int kScriptTextMemoKey = QX_TAG_COUNT;

// A thread's prepared links and page strings, kept over its batches; a
// nested batch takes its own.
struct PreparedBuffers {
    std::vector<PreparedLink> links;
    std::string pageUrl, holder;
    bool busy = false;
};

} // namespace

int CQXParser::AddFoundLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, CQXDoc* doc,
                             bool rewrite, std::string* convertedTag) {
    if (!convertedTag)
        return AddTagLinks(links, base, tagIndex, node, doc, rewrite, nullptr);
    QXTagCopy tag{*convertedTag, convertedTag, true};
    return AddTagLinks(links, base, tagIndex, node, doc, rewrite, &tag);
}

int CQXParser::AddTagLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, CQXDoc* doc,
                           bool rewrite, QXTagCopy* tag, QXLinkMemo* memo) {
    if (!doc) {
        links.clear();
        return 1;
    }
    thread_local PreparedBuffers buffers;
    PreparedBuffers nested;
    PreparedBuffers& own = buffers.busy ? nested : buffers;
    own.busy = true;
    struct Release {
        PreparedBuffers& b;
        ~Release() { b.busy = false; }
    } release{own};

    std::string& pageUrl = own.pageUrl;
    pageUrl.assign(node ? node->UrlView() : std::string_view());
    bool convert = rewrite && tag && node;
    std::string& holder = own.holder;
    holder.clear();
    if ((convert || readsSavedCopy) && node) {
        if (const std::string* kept = memo ? memo->Holder(node) : nullptr) {
            holder.assign(*kept);
        } else {
            {
                BriefLockGuard<std::recursive_mutex> tree(doc->m_treeLock);
                holder.assign(node->LocalPathView());
            }
            if (memo)
                memo->KeepHolder(node, holder);
        }
    }
    // Links are made relative to the saved page; without one nothing is converted.
    if (holder.empty())
        convert = false;
    const int holderSep = FindLastSeparator(holder);
    const std::string_view holderFolder =
        holderSep < 0 ? std::string_view(holder) : std::string_view(holder).substr(0, size_t(holderSep));
    std::vector<PreparedLink>& prepared = own.links;
    if (prepared.size() < links.size())
        prepared.resize(links.size());

    // Before the batch lock: decoding, resolving and naming read only the
    // page, the settings and the local-name cache (locked on its own). The
    // one-directory layout tells the caller of more names than the
    // document, so its names are made in the batch.
    const bool oneDir = doc->GetDirStructureMode() == kOneDirectoryLayout;
    const PrepareInputs in{doc,
                           tagIndex,
                           base,
                           pageUrl,
                           holder,
                           holderFolder,
                           convert,
                           readsSavedCopy && !holder.empty(),
                           node && !oneDir && (convert || (!rewrite && doc->GetLinkConversion() != 1)),
                           convert && !oneDir && !MovedExtensions(doc),
                           m_linkCharset,
                           m_linkCharsetLegacy};
    // A converted page's link seen before in it comes to what it came to then.
    QXLinkMemo* const seen = memo && convert && tagIndex != QX_TAG_BASE && !in.savedCopy ? memo : nullptr;
    if (seen)
        seen->Begin(node, base, (in.name ? 1u : 0u) | (in.map ? 2u : 0u));
    // Links to saved files that earlier pages named (a menu): found, not
    // resolved, named and looked up again. Script strings and script files
    // have rules of their own.
    QXSiteLinkMemo* const site = seen && in.name && in.map && tagIndex != QX_TAG_SCRIPT && node->typeGroup != QX_FT_SCRIPT &&
                                         !in.savedCopy && doc->IsDownloading()
                                     ? &m_siteLinks
                                     : nullptr;
    if (site)
        site->Use(SiteLinksState(doc));
    // An inline script's strings are remembered apart from its tag's SRC.
    const auto memoKey = [tagIndex](const PreparedLink& p) { return p.scriptText ? kScriptTextMemoKey : tagIndex; };
    for (size_t i = 0; i < links.size(); ++i) {
        PreparedLink& p = prepared[i];
        p.scriptText = convert && tagIndex == QX_TAG_SCRIPT && IsScriptBodyText(tag->original, links[i]);
        const bool named = seen && !links[i].empty();
        const QXLinkMemo::Outcome* before = named ? seen->Find(memoKey(p), links[i]) : nullptr;
        p.toRemember = named && !before;
        p.siteKeep = false;
        if (!before) {
            if (const auto context = site ? site->ContextOf(links[i], base) : std::nullopt) {
                if (const QXSiteLinkMemo::Outcome* known = site->Find(*context, tagIndex, links[i])) {
                    UseSiteOutcome(*known, links[i], p, in);
                    continue;
                }
                p.siteKeep = true;
                p.siteContext = *context;
            }
            PrepareLink(links[i], p, in);
            continue;
        }
        p.skip = true;
        p.replace = before->replace;
        p.written.assign(links[i]);
        p.localText.assign(before->localText);
    }

    {
        // A batch reaches the tree whole: the batches of all workers and of the
        // window that add to it one at a time. A batch takes the lock at its
        // first new node (or at once for a BASE tag or a saved copy's links)
        // and keeps it to its end; one that only finds known nodes changes
        // no more than their states, under the tree lock, and needs none.
        std::unique_lock<std::recursive_mutex> batch(doc->m_linkBatchLock, std::defer_lock);
        if (tagIndex == QX_TAG_BASE || in.savedCopy)
            TakeBriefly(batch);
        for (size_t i = 0; i < links.size(); ++i) {
            std::string& s = links[i];
            PreparedLink& p = prepared[i];
            if (p.skip)
                continue;
            if (tagIndex == QX_TAG_BASE) {
                base = CQXDoc::GetBaseFolderOfTag(s, base, pageUrl);
                doc->SetLocalNameChanged(1);
                if (node) {
                    BriefLockGuard<std::recursive_mutex> tree(doc->m_treeLock);
                    node->SetQueueState(4);
                }
                if (rewrite && tag && !tag->original.empty()) {
                    std::string& text = tag->Made();
                    text.insert(1, "!--");
                    text.append("--");
                }
                continue;
            }
            std::string& absolute = p.absolute;
            if (!p.resolved) {
                if (in.savedCopy) {
                    std::string mapped;
                    const CQXDoc::QXSavedLink named = doc->MapSavedLinkBack(s, holder, base, pageUrl, mapped);
                    // A file of the copy: its node is in the tree already.
                    if (named == CQXDoc::QXSavedLink::Unknown)
                        continue;
                    if (named == CQXDoc::QXSavedLink::Mapped)
                        s = std::move(mapped);
                }
                p.rootRelative = false;
                doc->MakeAbsoluteUrl(s, absolute, base, pageUrl, &p.rootRelative);
                if (!IsFollowableUrl(s) || absolute.empty())
                    continue;
                // Only a local page may name a local file.
                if (StartsWithNoCase(absolute, "file://") && !StartsWithNoCase(pageUrl, "file://"))
                    continue;
            }
            const bool rootRelative = p.rootRelative;
            // The key's hash made before the lock holds while absolute is the address it was made of.
            bool keyed = p.resolved;
            // A login link goes nowhere but to the hosts of the start addresses.
            if (s.find(QX_LOGIN_MARKER) != std::string::npos && !IsLoginHostAllowed(doc, absolute))
                continue;
            // The mapping below resolves the link against the saved file rather
            // than the page's address; only a fragment reads that name.
            const bool sameMapping = s != "#" && absolute.find('#') == std::string::npos;
            const size_t absoluteSize = absolute.size();
            int changed = rootRelative ? 1 : 0;
            bool nameMade = false;
            std::string& local = p.local;
            // Made only when read: for a known target only whether it changes the name counts.
            auto nameChanged = [&] {
                if (!nameMade) {
                    if (p.nameMade) {
                        absolute.swap(p.named);
                        keyed = keyed && absolute == p.named;
                        if (p.nameSets)
                            changed = 1;
                    } else {
                        keyed = false;
                        doc->MakeLocalFileName(absolute, local, true, true, &changed);
                    }
                    nameMade = true;
                }
                return changed != 0;
            };
            CQXDocNode* target = nullptr;
            auto find = [&] {
                return keyed ? doc->FindNodeByUrlKey(absolute, p.keyHash, false)
                             : doc->FindNodeByUrl(absolute, true, false, false);
            };
            // The target's folder depth and whether it is saved, read in the
            // hold of the tree lock that finds or adds it.
            int depth = 0;
            bool saved = false;
            bool failed = false;
            auto readTarget = [&] {
                if (!target)
                    return;
                depth = target->folderDepth;
                // A redirect's second node is done without a file of its own.
                saved = target->GetStatus() == QX_STATUS_DOWNLOADED && target->size > 0;
                // Failed, and not to be tried again in this run.
                failed = target->GetStatus() == QX_STATUS_ERROR && !doc->IsNodeForDownloadType(target);
            };
            // A target this worker found saved before in the run needs no
            // look-up: nothing but its depth is read of it (a depth below the
            // start address's folder reads the node itself, and is not kept).
            const bool remembers = keyed && convert && doc->IsDownloading();
            const std::uint64_t epoch = remembers ? doc->SavedTargetsEpoch() : 0;
            thread_local QXSavedTargetMemo savedTargets;
            bool known = remembers && savedTargets.Find(epoch, p.keyHash, absolute, depth);
            if (known) {
                saved = true;
            } else {
                // Workers write node states under the tree lock.
                BriefLockGuard<std::recursive_mutex> tree(doc->m_treeLock);
                target = find();
                if (target && target->GetStatus() == QX_STATUS_WAITING)
                    target->SetTitle(TitleOf(s, absolute));
                readTarget();
                known = target != nullptr;
            }
            if (remembers && target && saved && depth >= 0)
                savedTargets.Keep(epoch, p.keyHash, absolute, depth);
            if (!known && node) {
                TakeBriefly(batch);
                nameChanged();
                int enabled = 1;
                const int group = GetFileTypeGroupOf(local, &enabled);
                const int hint = 0; // the server is asked only while a download runs
                const bool page = group == 1 || group == 32 || hint == 1 || hint == 2 || (group == 64 && IsSwfName(s));
                const bool counts = !(tagIndex == QX_TAG_FRAME || tagIndex == QX_TAG_IFRAME || CQXDoc::IsCssUrl(s));
                BriefLockGuard<std::recursive_mutex> tree(doc->m_treeLock);
                // Looked up again in the same hold of the lock as the add: a
                // redirect may have given another node this URL meanwhile.
                target = find();
                if (!target &&
                    (target = doc->AddNodeWithUrl(node, true, page ? QX_NODE_PAGE : QX_NODE_FILE, absolute))) {
                    target->typeGroup = static_cast<std::uint16_t>(group);
                    target->parseHint = static_cast<std::uint16_t>(hint);
                    target->typeEnabled = static_cast<std::uint8_t>(enabled);
                    target->folderDepth = doc->GetLevelFromBase(absolute);
                    target->level = doc->GetChildLevel(node, target, counts);
                    target->SetTitle(TitleOf(s, absolute));
                }
                readTarget();
                known = target != nullptr;
            }
            if (!known || !node)
                continue;
            if (convert) {
                if ((doc->GetConvertDuringDownload() || nameChanged()) && IsUsableScriptLink(&s, node)) {
                    const bool isPage = tagIndex != QX_TAG_IMG;
                    const bool converting = doc->GetLinkConversion() == 1;
                    // A link to a place in the page itself stays as it is, and
                    // a script's "/" is no folder.
                    if (s[0] == '#' || (p.scriptText && IsBareFolderText(s)))
                        continue;
                    // The parts of the link's conversion, made once for the tag and for the
                    // record of a link ahead.
                    std::string& mapped = p.mapped;
                    const bool untouched = absolute.size() == absoluteSize;
                    const bool prepared = p.mapMade && (untouched || !sameMapping) && !MovedExtensions(doc);
                    if (prepared) {
                        // As resolving and naming it here would.
                        if (p.mapRoot || p.mapSets)
                            doc->SetLocalNameChanged(1);
                    } else {
                        if (sameMapping && untouched) {
                            mapped = absolute;
                            // As resolving it again would.
                            if (rootRelative)
                                doc->SetLocalNameChanged(1);
                        } else {
                            mapped.clear();
                            doc->MakeAbsoluteUrl(s, mapped, base, holder);
                        }
                        doc->MapAbsoluteLinkParts(mapped, holderFolder, isPage, p.file, p.localText);
                    }
                    std::string& localText = p.localText;
                    if (p.escape)
                        QxEscapeHighBytes(localText);
                    const std::string& written = p.written;
                    const bool converted = !converting || doc->IsLinkToConvert(mapped, depth, target);
                    // A script's text changes only for a file of the copy: what the
                    // script scan reads as a link may be code ("a"in e?b:"c").
                    const bool scriptText = p.scriptText || CQXDoc::IsScriptNode(*node, holder);
                    p.replace = converted && !(converting && !saved && scriptText);
                    // Whether the target is saved is known only at the end of the
                    // run, unless it failed already.
                    if (converting && failed && !scriptText &&
                        doc->FailedLinkText(mapped, holder, p.replace ? localText : written, localText,
                                            p.online)) {
                        localText.swap(p.online);
                        p.replace = true;
                    } else if (converting && (!converted || !saved)) {
                        CQXDocNode* const mark = seen && seen->MarkedAhead(node) ? nullptr : node;
                        doc->RecordLinkAhead(node->GetId(), p.replace ? std::string_view() : std::string_view(written),
                                             localText, mapped, mark, scriptText, !saved);
                        if (seen)
                            seen->KeepMarkedAhead(node);
                    } else if (p.siteKeep && prepared && p.replace && saved && depth >= 0 && remembers)
                        m_siteLinks.Keep(p.siteContext, tagIndex, written, p.file, FragmentOf(mapped),
                                         p.mapRoot || p.mapSets);
                }
            } else if (!rewrite && node->GetQueueState() != 4 && (doc->GetLinkConversion() == 1 || nameChanged())) {
                // In "Convert only DOWNLOADED links" a link whose file is not
                // saved in the end leads online again: the page is converted.
                doc->SetLocalNameChanged(1);
                BriefLockGuard<std::recursive_mutex> tree(doc->m_treeLock);
                node->SetQueueState(4);
            }
        }
    }
    // The page's own tag: no other batch reads it. A link written as it
    // converts leaves the tag as it is.
    if (convert)
        for (size_t i = 0; i < links.size(); ++i) {
            const PreparedLink& p = prepared[i];
            if (p.toRemember)
                seen->Keep(memoKey(p), p.written, p.replace, p.localText);
            if (p.replace && !EqualsNoCase(p.written, p.localText))
                ReplaceLinkInTag(tag->Made(), p.written, p.localText, true);
        }
    links.clear();
    return 1;
}

namespace {
CQXDocNode* AddUnderRoot(const std::string& url, const std::string& localFile, CQXDoc* doc) {
    CQXDocNode* root = doc->GetTree()->GetRoot();
    if (!root)
        return nullptr;
    const int group = GetFileTypeGroupOf(localFile);
    std::lock_guard<std::recursive_mutex> tree(doc->m_treeLock);
    CQXDocNode* n = doc->AddNodeWithUrl(root, true, group == 1 ? QX_NODE_PAGE : QX_NODE_FILE, url);
    if (n) {
        n->typeGroup = static_cast<std::uint16_t>(group);
        n->level = 0;
        n->SetTitle(GetUrlFileName(localFile));
    }
    return n;
}
} // namespace

CQXDocNode* CQXParser::AddUrlNode(const std::string& url, const std::string& localFile, CQXDoc* doc) {
    if (!doc || !IsFollowableUrl(url))
        return nullptr;
    std::lock_guard<std::recursive_mutex> tree(doc->m_treeLock);
    if (doc->FindNodeByUrl(url, true, true, false))
        return nullptr;
    return AddUnderRoot(url, localFile, doc);
}

CQXDocNode* CQXParser::GetOrAddUrlNode(const std::string& url, const std::string& localFile, CQXDoc* doc) {
    if (!doc || !IsFollowableUrl(url))
        return nullptr;
    // The start-address node is the root's child with the start address.
    const std::string start = doc->GetBaseUrl();
    if (!start.empty() && IsSameUrlOrFolder(start, url, false)) {
        std::lock_guard<std::recursive_mutex> tree(doc->m_treeLock);
        CQXDocNode* root = doc->GetTree()->GetRoot();
        int seen = 0;
        for (CQXDocNode* c = root ? root->firstChild : nullptr; c && seen < 100; c = c->next, ++seen)
            if (IsSameUrlOrFolder(c->UrlView(), url, false))
                return c;
    }
    return AddUnderRoot(url, localFile, doc);
}
