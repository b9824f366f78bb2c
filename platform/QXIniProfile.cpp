/*
 * Holds an INI-style settings file in memory as ordered sections of keys and values, and turns it
 * into text and back. Load reads the whole file and passes it to Parse; Save writes the result of
 * ToText to a temporary file and renames it over the target. Values are kept unescaped in memory
 * and escaped only in the text. Section and key names match without regard to ASCII case. Comments
 * and unreadable lines are not kept, so loading and saving a file drops them.
 */
#include "platform/QXIniProfile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kMaxProfileSize = 16u << 20;

// Folds only A to Z, independent of the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The '\r' is stripped only at the end, where files with CRLF line ends leave it.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A raw line break would split the entry when read back. The backslash is doubled so that a value
// holding a backslash and an 'n' does not come back as a line break.
std::string Escape(std::string_view v)
{
    std::string out;
    out.reserve(v.size());
    for (char c : v) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view v)
{
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char n = v[++i];
        switch (n) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        // Unknown escapes keep their backslash, so a hand-written C:\Temp reads unchanged.
        default: out += '\\'; out += n;
        }
    }
    return out;
}

// Names must not break the line format.
std::string CleanName(std::string_view name)
{
    std::string out;
    for (char c : name)
        if (c != '\n' && c != '\r' && c != '=' && c != '[' && c != ']' && c != '\0')
            out += c;
    return out;
}

// Returns false whether or not error is null, so that callers can fail with a single return
// statement.
bool SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool QXIniProfile::ParseInt(std::string_view text, int& out)
{
    if (text.empty())
        return false;
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars accepts a leading '-' but not a '+'.
    if (*b == '+')
        ++b;
    long long v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    // p != e refuses trailing text such as "12px", and the range test refuses 3000000000, which
    // fits a long long but not an int.
    if (ec != std::errc() || p != e || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

void QXIniProfile::Parse(std::string_view text)
{
    sections_.clear();
    Section* current = nullptr;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        // Without a final newline nl is npos, and substr then takes all the rest as the last line.
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        std::string_view t = Trim(line);
        if (t.empty() || t.front() == ';' || t.front() == '#')
            continue;
        if (t.front() == '[') {
            size_t close = t.find(']');
            // A header without ']' is skipped, and the keys after it still go to the section
            // before.
            if (close == std::string_view::npos)
                continue;
            // A repeated header returns the existing section, so its keys merge there. The pointer
            // is renewed at each header and so is not used after a later section is added.
            current = &GetSection(Trim(t.substr(1, close - 1)));
            continue;
        }
        size_t eq = t.find('=');
        // Keys before the first header belong to no section and are dropped.
        if (!current || eq == std::string_view::npos)
            continue;
        std::string_view key = Trim(t.substr(0, eq));
        if (key.empty())
            continue;
        // The value keeps its blanks; only the line end goes.
        std::string_view raw = line.substr(line.find('=') + 1);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        std::string value = Unescape(raw);
        bool replaced = false;
        for (Entry& en : current->entries)
            if (SameName(en.key, key)) {
                en.value = value;   // the last one wins
                replaced = true;
            }
        if (!replaced)
            current->entries.push_back({std::string(key), std::move(value)});
    }
}

bool QXIniProfile::Load(const std::string& path, std::string* error)
{
    // Cleared before anything can fail, so a failed load leaves an empty profile, not the old
    // values.
    sections_.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file counts as an empty profile, which is the normal state before the first
        // save.
        if (errno == ENOENT)
            return true;
        return SetError(error, "cannot open '" + path + "': " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kMaxProfileSize) {
        ::close(fd);
        return SetError(error, "'" + path + "' is not a readable profile file");
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return SetError(error, "cannot read '" + path + "': " + std::strerror(errno));
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
        // Checked again while reading, because the file may have grown since fstat.
        if (text.size() > kMaxProfileSize) {
            ::close(fd);
            return SetError(error, "'" + path + "' is too large");
        }
    }
    ::close(fd);
    Parse(text);
    return true;
}

std::string QXIniProfile::ToText() const
{
    // Writes no blanks around '=', since Parse would take one after it as part of the value.
    std::string out;
    for (const Section& s : sections_) {
        out += '[' + s.name + "]\n";
        for (const Entry& e : s.entries)
            out += e.key + '=' + Escape(e.value) + '\n';
        out += '\n';
    }
    return out;
}

bool QXIniProfile::Save(const std::string& path, std::string* error) const
{
    namespace fs = std::filesystem;
    fs::path target(path);
    if (target.has_parent_path()) {
        std::error_code ec;
        fs::path dir = target.parent_path();
        // Only a folder made here gets the private mode; an existing one keeps its permissions.
        if (!fs::exists(dir, ec)) {
            fs::create_directories(dir, ec);
            if (ec)
                return SetError(error, "cannot create '" + dir.string() + "': " + ec.message());
            ::chmod(dir.c_str(), 0700);
        }
    }
    // The temporary file lies in the target's folder because rename works only within one file
    // system. It replaces the target in one step, so a reader finds either the old or the new
    // content.
    std::string tmpl = path + ".XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return SetError(error, "cannot write beside '" + path + "': " + std::strerror(errno));
    ::fchmod(fd, 0600);
    std::string text = ToText();
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    // write may accept only part of the data, so the loop goes on from where it stopped.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Saved at once, as close and unlink below may overwrite errno before the message is built.
    int savedErrno = errno;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        savedErrno = errno;
    }
    // Closes the file after a failure too, but an earlier error is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        return SetError(error, "cannot write '" + path + "': " + std::strerror(savedErrno));
    }
    return true;
}

const QXIniProfile::Section* QXIniProfile::FindSection(std::string_view name) const
{
    for (const Section& s : sections_)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

// Creates the section when it is missing, so mere lookups use FindSection instead. The reference
// should not be kept once sections are added or removed.
QXIniProfile::Section& QXIniProfile::GetSection(std::string_view name)
{
    for (Section& s : sections_)
        if (SameName(s.name, name))
            return s;
    sections_.push_back({CleanName(name), {}});
    return sections_.back();
}

const QXIniProfile::Entry* QXIniProfile::Find(std::string_view section, std::string_view key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    for (const Entry& e : s->entries)
        if (SameName(e.key, key))
            return &e;
    return nullptr;
}

bool QXIniProfile::HasKey(std::string_view section, std::string_view key) const
{
    return Find(section, key) != nullptr;
}

int QXIniProfile::GetInt(std::string_view section, std::string_view key, int def) const
{
    const Entry* e = Find(section, key);
    int v = 0;
    // A missing key, an empty value, extra text or a number out of range all give def; " 80 " is
    // trimmed and gives 80.
    if (!e || !ParseInt(Trim(e->value), v))
        return def;
    return v;
}

std::string QXIniProfile::GetString(std::string_view section, std::string_view key,
                                    const std::string& def) const
{
    const Entry* e = Find(section, key);
    // A key that is present with an empty value returns the empty string, not def.
    return e ? e->value : def;
}

void QXIniProfile::SetInt(std::string_view section, std::string_view key, int value)
{
    SetString(section, key, std::to_string(value));
}

void QXIniProfile::SetString(std::string_view section, std::string_view key, std::string_view value)
{
    Section& s = GetSection(section);
    for (Entry& e : s.entries)
        if (SameName(e.key, key)) {
            // Only the value changes; the entry keeps its place and the spelling of its key.
            e.value = std::string(value);
            return;
        }
    s.entries.push_back({CleanName(key), std::string(value)});
}

// Removing the last key leaves the section in place, and ToText still writes its header.
void QXIniProfile::RemoveKey(std::string_view section, std::string_view key)
{
    for (Section& s : sections_)
        if (SameName(s.name, section))
            std::erase_if(s.entries, [&](const Entry& e) { return SameName(e.key, key); });
}

void QXIniProfile::RemoveSection(std::string_view section)
{
    std::erase_if(sections_, [&](const Section& s) { return SameName(s.name, section); });
}

// Keys come in stored order and spelling; an unknown section gives an empty list, the same as one
// without keys.
std::vector<std::string> QXIniProfile::Keys(std::string_view section) const
{
    std::vector<std::string> out;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            out.push_back(e.key);
    return out;
}
