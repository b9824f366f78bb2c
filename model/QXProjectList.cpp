/*
 * Keeps a tree of folders and projects under a root held by value, and turns it into a text of one
 * tag per line and back. Each entry is owned by its parent's children vector and points back to
 * that parent. Adopt and Detach change the links and m_count together, and inserting, moving and
 * removing go through them, so the count stays right without a walk of the tree. Reading feeds
 * each parsed line to Insert; writing walks the tree and replaces the file with the finished text.
 */
#include "model/QXProjectList.h"

#include "model/ReplaceFile.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The value of key searched from `from`; `end` gets the position after its
// closing quote (npos when the key or its quotes are missing).
std::string AttributeValue(std::string_view line, std::string_view key, std::size_t from,
                           std::size_t& end) {
    // Set first, so that each early return below reports a missing value; an empty value that was
    // found still sets a position.
    end = std::string_view::npos;
    const std::size_t k = line.find(key, from);
    if (k == std::string_view::npos) return {};
    const std::size_t open = line.find('"', k + key.size());
    if (open == std::string_view::npos) return {};
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    end = close + 1;
    return std::string(line.substr(open + 1, close - open - 1));
}

// Attributes in their written order: each key is looked for after the
// previous value, so a name holding "file=" does not hide the file; a key
// not found there is looked for from the tag word on.
class AttributeReader {
public:
    AttributeReader(std::string_view line, std::size_t start) : m_line(line), m_start(start), m_pos(start) {}
    std::string Get(std::string_view key) {
        std::size_t end = 0;
        // In <PROJECT name="x file=" file="p"/> the name ends after its closing quote, so the
        // search for file= starts there and yields p.
        std::string v = AttributeValue(m_line, key, m_pos, end);
        if (end == std::string_view::npos) v = AttributeValue(m_line, key, m_start, end);
        // A missing key leaves the position alone, so the next key is still searched from the last
        // value found.
        if (end != std::string_view::npos) m_pos = end;
        return v;
    }

private:
    std::string_view m_line;
    std::size_t m_start;
    std::size_t m_pos;
};

// Leading blanks, a sign, digits up to the first other character; 0 for
// none; clamped to int.
int StatusValue(const std::string& text) {
    errno = 0;
    // strtol stops at its own limits for longer numbers, so 99999999999 ends as INT_MAX whatever
    // the width of long.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The format has no escapes: a quote would end the value early, a line break would split the tag,
// and a zero byte would make ReadText stop. The replacement is one-way: a"b is read back as a'b.
std::string CleanValue(const std::string& v) {
    std::string r = v;
    for (char& c : r) {
        if (c == '"') c = '\'';
        else if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    }
    return r;
}

std::string Damaged(int line, const char* why) {
    return "The projects list is damaged at line " + std::to_string(line) + " (" + why +
           "); the entries after it were not read.";
}

}  // namespace

// Compares addresses, not contents, so entries with equal names are told apart; -1 for the root
// and for a detached entry.
int QXProjectEntry::IndexInParent() const {
    if (!parent) return -1;
    for (std::size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return static_cast<int>(i);
    return -1;
}

QXProjectList::QXProjectList(std::string rootName) {
    m_root.name = std::move(rootName);
    m_root.expanded = true;
}

// Destroys every entry below the root, so pointers to them end here. The count of 1 is the root
// itself; its name stays, and m_nextId runs on so that old ids are not given out again.
void QXProjectList::Clear() {
    m_root.children.clear();
    m_count = 1;
}

// Any kind other than kProject becomes a folder. The entry gets its id here but is neither linked
// nor counted until Insert.
std::unique_ptr<QXProjectEntry> QXProjectList::NewEntry(int kind, std::string name, std::string file,
                                                        int status) {
    auto e = std::make_unique<QXProjectEntry>();
    e->kind = kind == QXProjectEntry::kProject ? QXProjectEntry::kProject : QXProjectEntry::kFolder;
    e->name = std::move(name);
    e->file = std::move(file);
    e->status = status;
    e->id = m_nextId++;
    return e;
}

std::size_t QXProjectList::CountOf(const QXProjectEntry* e) {
    std::size_t n = 1;
    for (const auto& c : e->children) n += CountOf(c.get());
    return n;
}

// Needs a detached entry and a pos no greater than the number of children. The whole subtree is
// counted, because a moved folder brings its children along.
void QXProjectList::Adopt(QXProjectEntry* parent, std::size_t pos, std::unique_ptr<QXProjectEntry> entry) {
    entry->parent = parent;
    m_count += CountOf(entry.get());
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(pos), std::move(entry));
}

// front wins over after, and an after from another parent is ignored, which puts the entry last.
// With children A, B, C and after B, pos is 2 and the order becomes A, B, new, C. The returned
// pointer outlives growth of the vector, which moves only the owning pointers.
QXProjectEntry* QXProjectList::Insert(std::unique_ptr<QXProjectEntry> entry, QXProjectEntry* parent,
                                      QXProjectEntry* after, bool front) {
    if (!entry) return nullptr;
    if (!parent) parent = &m_root;
    std::size_t pos = parent->children.size();
    if (front) {
        pos = 0;
    } else if (after && after->parent == parent) {
        pos = static_cast<std::size_t>(after->IndexInParent()) + 1;
    }
    QXProjectEntry* raw = entry.get();
    Adopt(parent, pos, std::move(entry));
    return raw;
}

// The caller receives ownership of the entry with its whole subtree. Null for the root, which has
// no parent and cannot be taken out.
std::unique_ptr<QXProjectEntry> QXProjectList::Detach(QXProjectEntry* entry) {
    if (!entry || !entry->parent) return nullptr;
    QXProjectEntry* parent = entry->parent;
    const int i = entry->IndexInParent();
    if (i < 0) return nullptr;
    std::unique_ptr<QXProjectEntry> out = std::move(parent->children[static_cast<std::size_t>(i)]);
    parent->children.erase(parent->children.begin() + i);
    out->parent = nullptr;
    m_count -= CountOf(out.get());
    return out;
}

// Dropping the returned owner destroys the entry and everything below it.
void QXProjectList::Remove(QXProjectEntry* entry) { Detach(entry); }

// The walk begins at the parent, so an entry does not count as its own ancestor.
bool QXProjectList::IsAncestorOf(const QXProjectEntry* ancestor, const QXProjectEntry* entry) {
    for (const QXProjectEntry* p = entry ? entry->parent : nullptr; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

// A project as target gets the entry placed just before it, a folder gets it as first child.
// Moving an entry into its own subtree is refused, since that would cut the branch off from the
// root.
bool QXProjectList::Move(QXProjectEntry* entry, QXProjectEntry* target) {
    if (!entry || !target || !entry->parent || entry == target || IsAncestorOf(entry, target)) return false;
    std::unique_ptr<QXProjectEntry> moved = Detach(entry);
    if (target->IsProject()) {
        QXProjectEntry* parent = target->parent;
        // The index is taken after Detach because a removed earlier sibling shifts it: moving A
        // onto C in A, B, C finds C at 1 and gives B, A, C.
        Adopt(parent, static_cast<std::size_t>(target->IndexInParent()), std::move(moved));
    } else {
        Adopt(target, 0, std::move(moved));
    }
    return true;
}

// Depth first, so the topmost match in list order wins. An empty path finds nothing, which keeps
// projects that were never saved from matching.
QXProjectEntry* QXProjectList::FindProjectEntry(const std::string& path, QXProjectEntry* start) {
    if (path.empty()) return nullptr;
    if (!start) start = &m_root;
    if (start->IsProject() && !start->file.empty() && EqualsNoCase(start->file, path)) return start;
    for (auto& c : start->children)
        if (QXProjectEntry* f = FindProjectEntry(path, c.get())) return f;
    return nullptr;
}

QXProjectEntry* QXProjectList::FindById(int id) {
    for (QXProjectEntry* e : PreOrder())
        if (e->id == id) return e;
    return nullptr;
}

// Each round searches again from the root, because Remove has just destroyed the entry found. The
// result counts matches, not the entries that went with them.
int QXProjectList::RemoveEntriesOfFile(const std::string& path) {
    int n = 0;
    while (QXProjectEntry* e = FindProjectEntry(path)) {
        Remove(e);
        ++n;
    }
    return n;
}

std::vector<QXProjectEntry*> QXProjectList::PreOrder() {
    std::vector<QXProjectEntry*> out;
    std::vector<QXProjectEntry*> stack{&m_root};
    while (!stack.empty()) {
        QXProjectEntry* e = stack.back();
        stack.pop_back();
        out.push_back(e);
        // Pushed in reverse so that the first child is popped first: a root with A (holding a1)
        // and B gives root, A, a1, B.
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) stack.push_back(it->get());
    }
    return out;
}

// ---- list file ----

void QXProjectList::ReadText(std::string_view text, std::string* message) {
    if (message) message->clear();
    // The current folder, into which the next entry goes. Entries are added behind those the root
    // already holds; a caller that wants only the text's entries calls Clear first.
    QXProjectEntry* parent = &m_root;
    int depth = 0;
    bool rootSeen = false;
    bool closed = false;
    int lineNo = 0;
    std::string problem;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        // A last line without a line feed is read too; pos then passes the end and the loop stops.
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (raw.size() > kMaxLine) { problem = Damaged(lineNo, "line too long"); break; }
        if (raw.find('\0') != std::string_view::npos) { problem = Damaged(lineNo, "binary data"); break; }
        const std::string_view line = Trim(raw);
        std::size_t tagEnd = 0;
        while (tagEnd < line.size() && !IsBlank(line[tagEnd])) ++tagEnd;
        // The tag is what stands before the first blank, so <FOLDER name="x"/> yields <FOLDER, and
        // the slash at the line's end is not looked at.
        const std::string_view tag = line.substr(0, tagEnd);
        if (EqualsNoCase(tag, "<ALL_PROJECTS")) {
            AttributeReader attrs(line, tagEnd);
            m_root.name = attrs.Get("name=");
            rootSeen = true;
            continue;
        }
        if (EqualsNoCase(tag, "</ALL_PROJECTS>")) {
            closed = true;
            break;
        }
        // Whatever stands before the <ALL_PROJECTS line is skipped.
        if (!rootSeen) continue;
        if (EqualsNoCase(tag, "<FOLDER")) {
            if (depth >= kMaxDepth) { problem = Damaged(lineNo, "folders nested too deep"); break; }
            // m_count includes the root and entries present before the read, so the limit holds
            // for the whole tree.
            if (m_count >= kMaxEntries) { problem = Damaged(lineNo, "too many entries"); break; }
            AttributeReader attrs(line, tagEnd);
            QXProjectEntry* f = Insert(NewEntry(QXProjectEntry::kFolder, attrs.Get("name=")), parent);
            f->expanded = true;
            // The lines that follow belong to this folder until its </FOLDER>.
            parent = f;
            ++depth;
        } else if (EqualsNoCase(tag, "</FOLDER>")) {
            // Only the root has no parent, so this closing tag has no open folder to match.
            // Entries read so far stay.
            if (!parent->parent) { problem = Damaged(lineNo, "a folder closed that was not open"); break; }
            parent = parent->parent;
            --depth;
        } else if (EqualsNoCase(tag, "<PROJECT")) {
            if (m_count >= kMaxEntries) { problem = Damaged(lineNo, "too many entries"); break; }
            AttributeReader attrs(line, tagEnd);
            std::string name = attrs.Get("name=");
            std::string file = attrs.Get("file=");
            const int status = StatusValue(attrs.Get("status="));
            Insert(NewEntry(QXProjectEntry::kProject, std::move(name), std::move(file), status), parent);
            parent->expanded = true;
        }
    }
    if (problem.empty() && !closed && !text.empty())
        problem = rootSeen ? "The projects list ends early (at line " + std::to_string(lineNo) +
                                 "); the entries up to there were read."
                           : std::string("The projects list holds no list of projects.");
    if (message) *message = problem;
}

bool QXProjectList::ReadFile(const std::string& path, std::string* message) {
    if (message) message->clear();
    std::ifstream in(path, std::ios::binary);
    // False means only that the file could not be opened; damaged contents return true and are
    // told through message.
    if (!in) return false;
    // Far more than any list of projects; the rest of a larger file is cut.
    constexpr std::size_t kMaxFile = 64u * 1024u * 1024u;
    // Read as it comes: the cap is no size to allocate and clear up front.
    std::string text;
    char chunk[64 * 1024];
    // The byte count decides, not the stream state, because the last short read sets the fail bit
    // yet delivers data: 100000 bytes arrive as 65536 and 34464.
    while (text.size() < kMaxFile && in.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, static_cast<std::size_t>(std::min<std::streamsize>(
                               in.gcount(), static_cast<std::streamsize>(kMaxFile - text.size()))));
    ReadText(text, message);
    return true;
}

std::string QXProjectList::ToText() const {
    std::string out;
    out += "<ALL_PROJECTS name=\"" + CleanValue(m_root.name) + "\"/>\r\n";
    // An open folder and the index of its next child, so the walk can resume there after a
    // subfolder.
    struct Frame { const QXProjectEntry* e; std::size_t next; };
    std::vector<Frame> stack{{&m_root, 0}};
    while (!stack.empty()) {
        // This reference is dead once push_back below grows the stack, so nothing may use f after
        // it.
        Frame& f = stack.back();
        if (f.next == f.e->children.size()) {
            // The root's frame is the bottom one and gets its own closing tag after the loop.
            if (stack.size() > 1) out += "</FOLDER>\r\n";
            stack.pop_back();
            continue;
        }
        const QXProjectEntry* c = f.e->children[f.next++].get();
        if (c->IsProject()) {
            // A project that was never saved has no file to list.
            if (c->file.empty()) continue;
            out += "<PROJECT name=\"" + CleanValue(c->name) + "\" file=\"" + CleanValue(c->file) +
                   "\" status=\"" + std::to_string(c->status) + "\"/>\r\n";
        } else {
            // The expanded state and the id are not written, so a list read back has every folder
            // open and new ids.
            out += "<FOLDER name=\"" + CleanValue(c->name) + "\"/>\r\n";
            stack.push_back({c, 0});
        }
    }
    out += "</ALL_PROJECTS>\r\n";
    return out;
}

bool QXProjectList::WriteFile(const std::string& path, std::string* error) const {
    // The text is complete before the file is touched, and the callback reports a short write as
    // false.
    const std::string text = ToText();
    const bool ok = ReplaceFileAtomically(path, [&](std::FILE* out) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    });
    if (!ok && error) *error = "The projects list '" + path + "' could not be written: " + std::strerror(errno);
    return ok;
}
