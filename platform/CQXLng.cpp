/*
 * Reads translated texts from a file held in memory: a 256-byte header, then groups and items
 * chained by file offsets, each found by its id. Calls must come in order: OpenFile or OpenBytes,
 * then ReadHeader, which supplies the section offsets and the code page, then Validate, which
 * opens the chains to lookups. A lookup runs from WalkGroups, and for items through WalkItems, to
 * Text, which converts the bytes to UTF-8. The public methods defined here that touch the object's
 * state take m_lock themselves or through the method they call, and the private walkers expect it
 * to be held.
 */
#include "platform/CQXLng.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <iterator>

namespace {

// 4 + 4 + 1 + 1 + 34 bytes: height, weight, character set, pitch and face name. Three records
// start at 68 and end at 200, where the section offsets begin.
constexpr std::size_t kFontRecordSize = 44;
constexpr std::size_t kFaceNameSize = 34;

// Builds the value from the highest byte down, so neither the machine's byte order nor alignment
// matters: 2C 01 00 00 gives 0x012C, which is 300. The caller must have checked that four bytes
// from at lie within b.
std::int32_t Int32At(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v);
}

void PutInt32(std::string& b, std::size_t at, std::int32_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i, v >>= 8)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
}

// Text of a NUL-terminated field, cut at the field's end when it has no NUL.
std::string FieldText(const std::string& b, std::size_t at, std::size_t size)
{
    const char* p = b.data() + at;
    return std::string(p, strnlen(p, size));
}

// Copies at most size - 1 bytes and adds no terminator, so the field must already be zero-filled.
void PutField(std::string& b, std::size_t at, std::size_t size, const std::string& text)
{
    std::memcpy(b.data() + at, text.data(), std::min(text.size(), size - 1));
}

QXLngFontRecord FontAt(const std::string& b, std::size_t at)
{
    QXLngFontRecord r;
    r.height = Int32At(b, at);
    r.weight = Int32At(b, at + 4);
    r.charSet = static_cast<std::uint8_t>(b[at + 8]);
    r.pitchAndFamily = static_cast<std::uint8_t>(b[at + 9]);
    r.faceName = FieldText(b, at + 10, kFaceNameSize);
    return r;
}

// The 256 bytes of the default header.
std::string DefaultHeaderBytes()
{
    std::string b(CQXLng::kHeaderSize, '\0');
    const QXLngFileHeader h;
    PutField(b, 0, 30, h.title);
    PutField(b, 30, 34, h.languageName);
    // Sets the charSet byte of each font record to 1, the keep value. The 0 left by the fill would
    // mean the ANSI set and make ReadHeader choose CP1252 without looking at the language name.
    for (std::size_t i = 0; i < 3; ++i)
        b[68 + i * kFontRecordSize + 8] = 1;
    PutInt32(b, 64, 0);
    return b;
}

// Prefixes are compared with the lower-cased language name and the first hit wins. "chinese
// (traditional)" must therefore stand before "chinese", or such a file would be read as CP936
// instead of CP950.
struct NamedCodePage { const char* prefix; const char* codePage; };
constexpr NamedCodePage kLanguageCodePages[] = {
    {"russian", "CP1251"}, {"ukrain", "CP1251"}, {"bulgarian", "CP1251"},
    {"belarus", "CP1251"}, {"serbian", "CP1251"}, {"macedonian", "CP1251"},
    {"polish", "CP1250"}, {"czech", "CP1250"}, {"slovak", "CP1250"},
    {"hungarian", "CP1250"}, {"romanian", "CP1250"}, {"croatian", "CP1250"},
    {"slovenian", "CP1250"}, {"greek", "CP1253"}, {"turkish", "CP1254"},
    {"hebrew", "CP1255"}, {"arabic", "CP1256"}, {"persian", "CP1256"},
    {"farsi", "CP1256"}, {"lithuanian", "CP1257"}, {"latvian", "CP1257"},
    {"estonian", "CP1257"}, {"vietnamese", "CP1258"}, {"thai", "CP874"},
    {"japanese", "CP932"}, {"korean", "CP949"}, {"chinese (traditional)", "CP950"},
    {"chinese", "CP936"},
};

// bytes in codePage as UTF-8; a byte that does not convert becomes U+FFFD.
std::string ToUtf8(const std::string& codePage, std::string_view bytes)
{
    std::string out;
    iconv_t cd = iconv_open("UTF-8", codePage.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter only ASCII can be kept; each other byte becomes one replacement
        // character.
        for (unsigned char c : bytes)
            out += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string("\xEF\xBF\xBD");
        return out;
    }
    std::string in(bytes);
    char* src = in.data();
    std::size_t left = in.size();
    char buffer[1024];
    while (left > 0) {
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        // E2BIG only means that buffer is full: src and left have moved on and the next pass
        // continues from there. Any other error stops at bytes that do not convert or at a
        // sequence cut short by the end. One byte is then replaced and stepped over, so left
        // shrinks and the loop can end.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD";
            ++src;
            --left;
            // Puts the converter back into its initial state before it goes on behind the bad
            // byte.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

bool CQXLng::OpenFile(const std::string& path)
{
    // Closing first means that a failed open leaves no file open instead of the previous one.
    // Close takes m_lock itself, so the lock must not be held here.
    Close();
    // Only a plain file: a pipe or a device would never end.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes;
    char buffer[65536];
    // The last read usually comes up short and sets the fail state, but gcount still tells how
    // many bytes arrived. A file of 70000 bytes comes in as 65536 and then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, not from the size on disk, so a file that grows meanwhile is
        // still stopped within one chunk of the limit.
        if (bytes.size() > kMaxFileSize)
            return false;
    }
    if (in.bad())
        return false;
    return OpenBytes(std::move(bytes), path);
}

bool CQXLng::OpenBytes(std::string bytes, const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (bytes.size() > kMaxFileSize)
        return false;
    m_bytes = std::move(bytes);
    m_path = path;
    // Nothing of an earlier file may show through before ReadHeader runs. The default section
    // offsets are 0, so Validate without ReadHeader would report section 1 as missing and close
    // the file.
    m_header = QXLngFileHeader();
    m_codePage = "CP1252";
    m_open = true;
    m_checked = false;
    return true;
}

std::size_t CQXLng::ReadHeader()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open || m_bytes.empty())
        return 0;
    const std::size_t n = std::min(m_bytes.size(), kHeaderSize);
    // The file's bytes are laid over a default header, so a short file keeps the defaults for what
    // it does not reach. With 100 bytes, both names come from the file and the section offsets
    // stay 0.
    std::string b = DefaultHeaderBytes();
    std::memcpy(b.data(), m_bytes.data(), n);
    QXLngFileHeader h;
    h.title = FieldText(b, 0, 30);
    h.languageName = FieldText(b, 30, 34);
    h.value64 = Int32At(b, 64);
    for (std::size_t i = 0; i < 3; ++i)
        h.fonts[i] = FontAt(b, 68 + i * kFontRecordSize);
    for (std::size_t i = 0; i < 4; ++i)
        h.sectionOffsets[i] = Int32At(b, 200 + i * 4);
    m_header = h;

    // The second font record decides the code page. Character set 204 gives CP1251 at once; set 1
    // names no code page, so the language name is tried, and "Polish" gives CP1250.
    std::string cp = CodePageOfCharSet(h.fonts[1].charSet);
    if (cp.empty()) {
        const std::string name = ToLowerAscii(h.languageName);
        for (const NamedCodePage& p : kLanguageCodePages)
            if (name.rfind(p.prefix, 0) == 0) {
                cp = p.codePage;
                break;
            }
    }
    m_codePage = cp.empty() ? "CP1252" : cp;
    return n;
}

bool CQXLng::Close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    const bool was = m_open;
    m_open = false;
    m_checked = false;
    // Only the file's bytes are dropped, and shrink_to_fit asks for their memory back. The path,
    // header and code page can still be read after closing.
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    return was;
}

bool CQXLng::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_open;
}

std::string CQXLng::GetPath() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_path;
}

std::string CQXLng::GetCodePage() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_codePage;
}

// ---- records ----

bool CQXLng::ReadGroupAt(std::size_t offset, int section, Group& g) const
{
    // Offset 0 marks the end of a chain and is never a record. The comparison with the file size
    // comes before the subtraction, which would otherwise wrap around.
    if (offset == 0 || offset > m_bytes.size() || m_bytes.size() - offset < kGroupRecordSize)
        return false;
    g.section = Int32At(m_bytes, offset);
    g.id = Int32At(m_bytes, offset + 4);
    g.count = Int32At(m_bytes, offset + 8);
    g.textLen = Int32At(m_bytes, offset + 12);
    g.firstItem = Int32At(m_bytes, offset + 16);
    g.next = Int32At(m_bytes, offset + 24);
    g.text = offset + kGroupRecordSize;
    // The section number must match, so that a chain cannot run into the groups of another
    // section. Negative links are refused because the walkers convert them to size_t. The whole
    // record is known to fit, so g.text is at most the file size and the subtraction cannot wrap.
    return g.section == section && g.textLen >= 0 &&
           static_cast<std::size_t>(g.textLen) <= m_bytes.size() - g.text &&
           g.firstItem >= 0 && g.next >= 0;
}

bool CQXLng::ReadItemAt(std::size_t offset, Item& it) const
{
    if (offset == 0 || offset > m_bytes.size() || m_bytes.size() - offset < kItemRecordSize)
        return false;
    // The text follows its record directly: an item at 300 with textLen 5 has its text at 320 to
    // 324, so the file must hold at least 325 bytes.
    it.id = Int32At(m_bytes, offset + 4);
    it.textLen = Int32At(m_bytes, offset + 8);
    it.next = Int32At(m_bytes, offset + 16);
    it.text = offset + kItemRecordSize;
    return it.textLen >= 0 && static_cast<std::size_t>(it.textLen) <= m_bytes.size() - it.text &&
           it.next >= 0;
}

// Returns -1 when the section is missing or its head does not fit, but 0 when it is there without
// groups. WalkGroups reports the first as a failure and the second as an empty chain.
std::int32_t CQXLng::SectionFirstGroup(int section) const
{
    if (section < 1 || section > 4)
        return -1;
    const std::int32_t at = m_header.sectionOffsets[section - 1];
    if (at <= 0 || static_cast<std::size_t>(at) > m_bytes.size() ||
        m_bytes.size() - static_cast<std::size_t>(at) < kSectionHeadSize)
        return -1;
    const std::int32_t first = Int32At(m_bytes, static_cast<std::size_t>(at) + 12);
    return first < 0 ? -1 : first;
}

bool CQXLng::WalkGroups(int section, const std::function<bool(const Group&)>& fn) const
{
    // m_checking lets Validate use this walk before m_checked is set.
    if (!m_open || (!m_checked && !m_checking))
        return false;
    std::int32_t at = SectionFirstGroup(section);
    if (at < 0)
        return false;
    // No chain can hold more records than fit in the file: more means a loop.
    std::size_t budget = m_bytes.size() / kItemRecordSize + 1;
    // A file of 1000 bytes allows 1000 / 20 + 1 = 51 groups before the walk gives up.
    while (at != 0) {
        Group g{};
        if (budget-- == 0 || !ReadGroupAt(static_cast<std::size_t>(at), section, g))
            return false;
        // A callback that stops the walk is not damage, so the result stays true. A caller that
        // stops because of a failure must note that in a variable of its own.
        if (!fn(g))
            return true;
        at = g.next;
    }
    return true;
}

bool CQXLng::WalkItems(const Group& g, const std::function<bool(const Item&)>& fn) const
{
    std::int32_t at = g.firstItem;
    // Ends at count or at a zero link, whichever comes first. The count also bounds a chain that
    // loops, and a zero or negative count gives no items.
    for (std::int32_t taken = 0; taken < g.count && at != 0; ++taken) {
        Item it{};
        if (!ReadItemAt(static_cast<std::size_t>(at), it))
            return false;
        if (!fn(it))
            return true;
        at = it.next;
    }
    return true;
}

std::string CQXLng::Text(std::size_t offset, std::int32_t length) const
{
    if (length <= 0)
        return {};
    return ToUtf8(m_codePage, std::string_view(m_bytes).substr(offset, static_cast<std::size_t>(length)));
}

bool CQXLng::Validate(std::string* why)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason;
        // Close locks m_lock again, and a std::mutex must not be locked twice by one thread, so it
        // is released first.
        lock.unlock();
        Close();
        return false;
    };
    if (!m_open)
        return fail("no file is open");
    m_checking = true;
    // One budget for the whole file: a record of a well-formed file is
    // passed once, so more passes than records fit means a loop or chains
    // shared beyond reason.
    const std::size_t budget = m_bytes.size() / kItemRecordSize + 1;
    std::size_t passes = 0;
    bool over = false;
    auto pass = [&] {
        over = over || ++passes > budget;
        return !over;
    };
    for (int section = kMenus; section <= kStrings; ++section) {
        if (SectionFirstGroup(section) < 0) {
            m_checking = false;
            return fail("section " + std::to_string(section) + " is missing");
        }
        bool itemsOk = true;
        const bool groupsOk = WalkGroups(section, [&](const Group& g) {
            if (!pass())
                return false;
            itemsOk = WalkItems(g, [&](const Item&) { return pass(); });
            return itemsOk && !over;
        });
        // Both walks return true when a callback stops them, so over has to be tested as well: the
        // other two flags alone would miss a used-up budget.
        if (!groupsOk || !itemsOk || over) {
            m_checking = false;
            return fail("a record of section " + std::to_string(section) + " is damaged");
        }
    }
    m_checking = false;
    m_checked = true;
    return true;
}

// ---- lookups ----

bool CQXLng::FindGroupText(int section, int groupId, std::string& out) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The first group with the id decides, and out stays untouched when there is none.
    bool found = false;
    WalkGroups(section, [&](const Group& g) {
        if (g.id != groupId)
            return true;
        out = Text(g.text, g.textLen);
        found = true;
        return false;
    });
    return found;
}

bool CQXLng::FindItemTextLocked(int section, int groupId, int itemId, std::string& out) const
{
    bool found = false;
    bool damaged = false;
    WalkGroups(section, [&](const Group& g) {
        if (g.id != groupId)
            return true;
        damaged = !WalkItems(g, [&](const Item& it) {
            if (it.id != itemId)
                return true;
            out = Text(it.text, it.textLen);
            found = true;
            return false;
        });
        // Several groups may share an id. When this one lacks the item, the walk goes on to the
        // next; it stops at a hit or at damage.
        return !found && !damaged;
    });
    return found;
}

bool CQXLng::FindItemText(int section, int groupId, int itemId, std::string& out) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return FindItemTextLocked(section, groupId, itemId, out);
}

bool CQXLng::GetMenuItemText(int menuId, int itemId, std::string& out) const
{
    return FindItemText(kMenus, menuId, itemId, out);
}

bool CQXLng::GetDialogCaption(int dialogId, std::string& out) const
{
    return FindGroupText(kDialogs, dialogId, out);
}

bool CQXLng::GetDialogItemText(int dialogId, int controlId, std::string& out) const
{
    return FindItemText(kDialogs, dialogId, controlId, out);
}

bool CQXLng::GetString(int groupId, int stringId, std::string& out) const
{
    return FindItemText(kStrings, groupId, stringId, out);
}

void CQXLng::ForEachString(const std::function<void(int, const std::string&)>& fn) const
{
    // The lock is held while fn runs, so fn must not call a locking method of this object, or the
    // thread would wait for itself.
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<int> seen;
    WalkGroups(kStrings, [&](const Group& g) {
        if (g.id == 0)
            WalkItems(g, [&](const Item& it) {
                // seen stays sorted because each new id goes in at pos, which lets the duplicate
                // test be a binary search. If id 7 occurs twice, only its first text reaches fn.
                auto pos = std::lower_bound(seen.begin(), seen.end(), it.id);
                if (pos == seen.end() || *pos != it.id) {
                    seen.insert(pos, it.id);
                    fn(it.id, Text(it.text, it.textLen));
                }
                return true;
            });
        return true;
    });
}

// ---- fonts ----

void CQXLng::GetFileInfo(QXLngFontRecord* font1, QXLngFontRecord* font2, QXLngFontRecord* font3,
                         std::int32_t* value, std::string* languageName) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (font1)
        *font1 = m_header.fonts[0];
    if (font2)
        *font2 = m_header.fonts[1];
    if (font3)
        *font3 = m_header.fonts[2];
    if (value)
        *value = m_header.value64;
    if (languageName)
        *languageName = m_header.languageName;
}

bool CQXLng::IsDefaultFontRecord(const QXLngFontRecord& r)
{
    return r.height == 0 && r.weight == 0 && r.charSet == 1 && r.pitchAndFamily == 0 &&
           r.faceName.empty();
}

bool CQXLng::ApplyFontRecord(QXLogFont& f, const QXLngFontRecord& r, const std::string& messageFontFace)
{
    // The face is settled before charSet is overwritten, because the test needs the font's old
    // set. "MS Sans Serif" with set 0 and a record with set 204 but no face gets messageFontFace;
    // with f.charSet already at 204 it would keep its face. A Windows LOGFONT holds 31 characters
    // and a NUL, hence the cut.
    if (!r.faceName.empty()) {
        f.faceName = r.faceName.substr(0, 31);
    } else if (r.charSet != 1 && EqualsNoCase(f.faceName, "MS Sans Serif") && r.charSet != f.charSet) {
        f.faceName = messageFontFace.empty() ? std::string("Arial") : messageFontFace.substr(0, 31);
    }
    if (r.charSet != 1)
        f.charSet = r.charSet;
    if (r.height != 0)
        f.height = r.height;
    if (r.weight != 0)
        f.weight = r.weight;
    if (r.pitchAndFamily != 0)
        f.pitchAndFamily = r.pitchAndFamily;
    return true;
}

std::string CQXLng::CodePageOfCharSet(int charSet)
{
    switch (charSet) {
    case 0: return "CP1252";     // ANSI
    case 128: return "CP932";    // Shift JIS
    case 129: return "CP949";    // Hangul
    case 134: return "CP936";    // GB2312
    case 136: return "CP950";    // Big5
    case 161: return "CP1253";   // Greek
    case 162: return "CP1254";   // Turkish
    case 163: return "CP1258";   // Vietnamese
    case 177: return "CP1255";   // Hebrew
    case 178: return "CP1256";   // Arabic
    case 186: return "CP1257";   // Baltic
    case 204: return "CP1251";   // Russian
    case 222: return "CP874";    // Thai
    case 238: return "CP1250";   // Eastern Europe
    // Set 1 ends here too, and the empty result sends ReadHeader on to the language name.
    default: return {};
    }
}
