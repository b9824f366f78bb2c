/*
 * Remembers the local file and fragment a link led to, keyed by its written text, its tag index
 * and the context it is resolved against. Use comes first, since it clears what no longer holds;
 * ContextOf then gives the context that Find and Keep both take. Each of the two tables is an
 * open-addressing array of slots whose texts lie end to end in one byte string. Both Keep and a
 * hit in the older table go through Add, which is where the tables change places.
 */
#include "extract/SiteLinkMemo.h"

#include "model/UrlForms.h"
#include "platform/AsciiCase.h"

#include <functional>

namespace {

constexpr std::size_t kMaxWritten = 1024;
// The largest length the 16-bit fields of a slot can hold. A text of 65536 bytes would be stored
// with length 0, so Keep refuses it instead of cutting it.
constexpr std::size_t kMaxLength = 0xFFFF; // of a context, a file, a fragment

// Text that decoding, trimming and tab removal leave as it is.
bool IsPlainLinkText(std::string_view written)
{
    if (written.empty() || written.size() > kMaxWritten)
        return false;
    for (const char c : written) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '&')
            return false;
    }
    return true;
}

} // namespace

void QXSiteLinkMemo::Use(const State& state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_newer.Clear();
    m_older.Clear();
}

std::optional<QXSiteLinkMemo::Context> QXSiteLinkMemo::ContextOf(std::string_view written, std::string_view base)
{
    if (!IsPlainLinkText(written) || written[0] == '?' || written[0] == '#' || base.empty() ||
        base.size() > kMaxLength || StartsWithNoCase(base, "file:"))
        return std::nullopt;
    if (written == "/" || written == "./" || written == "../")
        return std::nullopt;
    if (written.starts_with("http://") || written.starts_with("https://"))
        return Context{std::string_view(""), 0}; // read alike from every base
    // The hashes and the server's length are worked out once per base, so a run of links with the
    // same base costs one string comparison each.
    if (base != m_base) {
        const std::hash<std::string_view> hash;
        m_base.assign(base);
        m_baseHash = hash(base);
        const std::size_t schemeLength = GetUrlSchemeLength(base);
        const int separator = FindFirstSeparator(base.substr(schemeLength));
        m_serverLength = separator < 0 ? 0 : schemeLength + std::size_t(separator);
        m_serverHash = hash(base.substr(0, m_serverLength));
    }
    if (written[0] == '/' && !IsSchemeRelative(written)) {
        if (m_serverLength == 0)
            return std::nullopt;
        return Context{base.substr(0, m_serverLength), m_serverHash};
    }
    return Context{base, m_baseHash};
}

std::uint64_t QXSiteLinkMemo::Hash(const Context& context, int tagIndex, std::string_view written)
{
    // The tag index lands in the top byte, while the tables pick the starting entry from the low
    // bits. The same link under two tags therefore starts at the same entry, and the comparison in
    // Table::Find tells them apart.
    return std::hash<std::string_view>{}(written) ^ (context.hash * 0x9E3779B97F4A7C15ull) ^
           (std::uint64_t(unsigned(tagIndex)) << 56);
}

// Returns the slot holding the key or, failing that, the free slot where it belongs, so callers
// must check used. Null comes back only before the first Add. The probing ends because Add keeps
// at least half of the entries free.
QXSiteLinkMemo::Slot* QXSiteLinkMemo::Table::Find(std::uint64_t hash, std::string_view context, int tagIndex,
                                                  std::string_view written)
{
    if (entries.empty())
        return nullptr;
    const std::size_t mask = entries.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = entries[i];
        if (!s.used)
            return &s;
        if (s.hash != hash || s.tagIndex != std::uint8_t(tagIndex) || s.contextLength != context.size() ||
            s.writtenLength != written.size())
            continue;
        const std::string_view kept(bytes.data() + s.at, context.size() + written.size());
        if (kept.substr(0, context.size()) == context && kept.substr(context.size()) == written)
            return &s;
    }
}

void QXSiteLinkMemo::Table::Add(std::uint64_t hash, std::string_view context, int tagIndex, std::string_view written,
                                std::string_view file, std::string_view fragment, bool setsNameChanged)
{
    // Grows before the table would be more than half full: 256 entries take 128 links, and the
    // 129th doubles them to 512. The size stays a power of two, which the mask relies on. Only
    // slots are placed anew, from their stored hashes; their offsets into bytes remain right.
    if (2 * (kept + 1) > entries.size()) {
        std::vector<Slot> old(entries.empty() ? 256 : entries.size() * 2);
        old.swap(entries);
        const std::size_t mask = entries.size() - 1;
        for (const Slot& s : old) {
            if (!s.used)
                continue;
            std::size_t i = s.hash & mask;
            while (entries[i].used)
                i = (i + 1) & mask;
            entries[i] = s;
        }
    }
    Slot* s = Find(hash, context, tagIndex, written);
    // A key already present keeps its first outcome, and nothing is appended to bytes.
    if (s->used)
        return;
    s->used = true;
    s->hash = hash;
    s->tagIndex = std::uint8_t(tagIndex);
    // Taken before the append below, while the size of bytes is still the offset where this entry
    // will begin. The append order is the one Find uses to compute where the outcome starts.
    s->at = std::uint32_t(bytes.size());
    s->contextLength = std::uint16_t(context.size());
    s->writtenLength = std::uint16_t(written.size());
    s->fileLength = std::uint16_t(file.size());
    s->fragmentLength = std::uint16_t(fragment.size());
    s->setsNameChanged = setsNameChanged;
    bytes.append(context).append(written).append(file).append(fragment);
    ++kept;
}

void QXSiteLinkMemo::Table::Clear()
{
    // The entries stay allocated, so a table that has grown once is refilled without growing
    // again.
    for (Slot& s : entries)
        s.used = false;
    bytes.clear();
    kept = 0;
}

void QXSiteLinkMemo::Add(std::uint64_t hash, std::string_view context, int tagIndex, std::string_view written,
                         std::string_view file, std::string_view fragment, bool setsNameChanged)
{
    const std::size_t size = context.size() + written.size() + file.size() + fragment.size();
    // After the swap the former older table is emptied and refilled. The limits in Keep hold one
    // entry below 200,000 bytes, so it fits into an empty table.
    if (m_newer.Full(size)) {
        std::swap(m_newer, m_older);
        m_newer.Clear();
    }
    m_newer.Add(hash, context, tagIndex, written, file, fragment, setsNameChanged);
}

const QXSiteLinkMemo::Outcome* QXSiteLinkMemo::Find(const Context& where, int tagIndex, std::string_view written)
{
    // The index is stored in one byte; 256 would become 0 and match another tag's entry.
    if (tagIndex < 0 || tagIndex > 255)
        return nullptr;
    const std::string_view context = where.text;
    const std::uint64_t hash = Hash(where, tagIndex, written);
    const Slot* s = m_newer.Find(hash, context, tagIndex, written);
    const std::string* bytes = &m_newer.bytes;
    if (!s || !s->used) {
        s = m_older.Find(hash, context, tagIndex, written);
        if (!s || !s->used)
            return nullptr;
        // Moved to the newer table, which may drop the older one on the way.
        m_moved.assign(m_older.bytes, s->at + s->contextLength + s->writtenLength, s->fileLength + s->fragmentLength);
        // Add may clear and reuse the very table s points into, so the lengths and the flag are
        // read before it, just as the outcome's bytes were copied to m_moved.
        const std::size_t fileLength = s->fileLength;
        const bool sets = s->setsNameChanged;
        const std::string_view moved(m_moved);
        Add(hash, context, tagIndex, written, moved.substr(0, fileLength), moved.substr(fileLength), sets);
        return Found(moved.substr(0, fileLength), moved.substr(fileLength), sets);
    }
    const std::string_view outcome = std::string_view(*bytes).substr(s->at + s->contextLength + s->writtenLength);
    return Found(outcome.substr(0, s->fileLength), outcome.substr(s->fileLength, s->fragmentLength),
                 s->setsNameChanged);
}

const QXSiteLinkMemo::Outcome* QXSiteLinkMemo::Found(std::string_view file, std::string_view fragment,
                                                     bool setsNameChanged)
{
    m_found = {file, fragment, setsNameChanged};
    ++m_hits;
    return &m_found;
}

void QXSiteLinkMemo::Keep(const Context& context, int tagIndex, std::string_view written, std::string_view file,
                          std::string_view fragment, bool setsNameChanged)
{
    if (tagIndex < 0 || tagIndex > 255 || written.size() > kMaxWritten || context.text.size() > kMaxLength ||
        file.size() > kMaxLength || fragment.size() > kMaxLength)
        return;
    Add(Hash(context, tagIndex, written), context.text, tagIndex, written, file, fragment, setsNameChanged);
}
