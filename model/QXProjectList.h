#pragma once
// The Projects pane's tree of folders and project links under one root, and
// its list file "_QXprojects.qxpl": one line per entry in pre-order, CR LF,
//   <ALL_PROJECTS name="..."/>            </ALL_PROJECTS>
//   <FOLDER name="..."/>                  </FOLDER>
//   <PROJECT name="..." file="..." status="N"/>
// Values are not escaped; the writer turns a double quote into an
// apostrophe and line breaks into blanks so every value reads back.
//
// A damaged file (cut short, a stray closing line, binary bytes, nesting or
// lines beyond the limits) reads as far as it is good, and the reader says
// where it stopped. The file is written through a temporary file and a
// rename, so a crash never leaves half a list where a whole one was.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One entry (a folder or a project). The root has no record of its own in
// the file's sense: it is the list's root entry, kind folder.
struct QXProjectEntry {
    enum Kind { kFolder = 0, kProject = 1 };
    int kind = kFolder;
    std::string name;
    std::string file;     // project file; empty for folders and unsaved projects
    int status = 0;       // 0 never run, 1 downloading, 2 finished, 3 stopped,
                          // 4 paused, 5 finished with errors, 6 further state
    bool expanded = false;
    int id = 0;           // stable for the entry's life; never reused
    QXProjectEntry* parent = nullptr;
    std::vector<std::unique_ptr<QXProjectEntry>> children;

    bool IsProject() const { return kind == kProject; }
    bool IsFolder() const { return kind == kFolder && parent; }
    int IndexInParent() const;
};

class QXProjectList {
public:
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kMaxLine = 64 * 1024;
    static constexpr std::size_t kMaxEntries = 100000;

    explicit QXProjectList(std::string rootName = "All Projects");

    QXProjectEntry* Root() { return &m_root; }
    const QXProjectEntry* Root() const { return &m_root; }
    void Clear();

    std::unique_ptr<QXProjectEntry> NewEntry(int kind, std::string name, std::string file = {},
                                             int status = 0);
    // Inserts under parent (the root when null): after `after`, or last when
    // null; at the front with `front`.
    QXProjectEntry* Insert(std::unique_ptr<QXProjectEntry> entry, QXProjectEntry* parent,
                           QXProjectEntry* after = nullptr, bool front = false);
    // Takes an entry (with its subtree) out of the tree.
    std::unique_ptr<QXProjectEntry> Detach(QXProjectEntry* entry);
    // Frees an entry and its subtree.
    void Remove(QXProjectEntry* entry);

    // Moves an entry: onto the root or a folder it becomes the first child;
    // onto a project it goes just before it. Refused (false) for the root,
    // onto itself and onto one of its own descendants.
    bool Move(QXProjectEntry* entry, QXProjectEntry* target);
    static bool IsAncestorOf(const QXProjectEntry* ancestor, const QXProjectEntry* entry);

    // Pre-order search below start (the root when null) for a project whose
    // file equals path, ignoring ASCII case.
    QXProjectEntry* FindProjectEntry(const std::string& path, QXProjectEntry* start = nullptr);
    QXProjectEntry* FindById(int id);
    // Removes every project entry of the file; the count removed.
    int RemoveEntriesOfFile(const std::string& path);
    // Entries in pre-order (the root first).
    std::vector<QXProjectEntry*> PreOrder();
    std::size_t Count() const { return m_count; }

    // The list file. ReadText works on an empty list (root alone). message
    // is empty for a good file, else says where reading stopped.
    void ReadText(std::string_view text, std::string* message);
    // False when the file cannot be opened (the list stays as it was).
    bool ReadFile(const std::string& path, std::string* message);
    std::string ToText() const;
    bool WriteFile(const std::string& path, std::string* error = nullptr) const;

private:
    void Adopt(QXProjectEntry* parent, std::size_t pos, std::unique_ptr<QXProjectEntry> entry);
    static std::size_t CountOf(const QXProjectEntry* e);

    QXProjectEntry m_root;
    int m_nextId = 1;
    std::size_t m_count = 1;
};
