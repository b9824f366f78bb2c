#pragma once
// What the contents tree's commands do to the document, without widgets:
// the pane hands in node ids (the selection) and shows the dialogs; this
// class asks its questions through the UI prompts, looks every node up again
// by id under the tree lock and reports refusals.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CQXDoc;
class CQXDocNode;

// The tree's selection as the commands see it.
struct QXTreeSelection {
    std::vector<std::uint64_t> chosen;   // selected rows, visible order
    std::uint64_t caret = 0;             // the focused row's node, 0 for none
    bool caretExpanded = false;          // the caret row is open
    bool caretHasRows = false;           // the caret row has child rows
    // The caret row's kind as the view holds it (QX_NODE_*, 4 a site-map
    // folder, 0 none): the update rules read no node, so they never wait
    // for the tree lock.
    int caretKind = 0;
};

// The node properties dialog's fields.
struct QXNodeProps {
    std::string title, url, localPath, status, size;
    int level = 0;
    int kind = 2;
    bool changeAllowed = true;
    bool newNode = false;
    bool root = false;
    // The website properties of the root.
    int found = 0, downloaded = 0, errors = 0, filtered = 0, incomplete = 0;
};

class QXContentsCommands {
public:
    explicit QXContentsCommands(CQXDoc& doc) : m_doc(doc) {}

    // The nodes a command works on: the selected ones when more than one
    // is selected, else the caret's.
    static std::vector<std::uint64_t> Targets(const QXTreeSelection& sel);
    // Enabled state of a tree command, and its check mark (a check that
    // would wait for the tree lock is left off).
    bool IsEnabled(int id, const QXTreeSelection& sel) const;
    bool IsChecked(int id, const QXTreeSelection& sel) const;

    // Toggles "selected for the next download" of each node but the root;
    // the number of nodes changed.
    int SelectForNextDownload(const std::vector<std::uint64_t>& ids);
    // Marks the nodes for the next download (queue state selected), leaving
    // the others as they are; the number marked.
    int MarkForDownload(const std::vector<std::uint64_t>& ids);

    // Asks, then deletes each node with its branch (its files too when the
    // user says so). Nodes the document refuses (a worker is fetching them)
    // stay and are reported once. The ids of the nodes deleted.
    std::vector<std::uint64_t> DeleteNodes(const std::vector<std::uint64_t>& ids);

    // Searches from start (0: the root) and returns the node found, or 0
    // after reporting. An empty text or no field to look in is reported too.
    std::uint64_t FindNode(const std::string& text, int mask, int direction, std::uint64_t start);
    // The node with this address, or 0 after reporting.
    std::uint64_t GoToAddress(const std::string& address);

    // What opening a node shows: its saved file; when it has none or the
    // file is gone, the offline error address of its URL (the scheme, then
    // "localhost/_qxerror/", then the rest); empty when there is neither.
    // The root opens its first child. *local tells a saved file.
    std::string OpenTarget(std::uint64_t id, bool* local = nullptr);
    // The offline error address that stands for url.
    static std::string ErrorAddressOf(const std::string& url);

    // The URL Filter dialog's fields for the nodes: one node gives its
    // address split into parts, several give empty parts.
    struct UrlFilterFields {
        bool several = false;
        std::string url, server, directory, file;
        int protocols = 1;
    };
    bool GetUrlFilterFields(const std::vector<std::uint64_t>& ids, UrlFilterFields& fields);
    // Appends the rules the dialog confirmed to the project's URL filter:
    // one node takes the dialog's parts; several take the action and each
    // node's own address parts (stopping at a node that is gone, skipping
    // the root). The number of rules added.
    int AddUrlFilters(const std::vector<std::uint64_t>& ids, int action, const UrlFilterFields& fields);

    // Whether a node may be dragged: site-structure view, no run, not the
    // root.
    bool CanDrag(std::uint64_t id) const;
    // Moves a node with its branch to be the next sibling of target. Refused
    // while a download runs, in the site map, onto itself or below itself.
    bool MoveNode(std::uint64_t id, std::uint64_t target);
    // The addresses of the nodes, one a line.
    std::string CopyText(const std::vector<std::uint64_t>& ids);
    // The address a branch download starts from (the start address for the
    // root); empty when there is none.
    std::string BranchAddress(std::uint64_t id);

    // Adds a folder or a link at the caret (see QXTreeSelection), lets edit
    // fill in the new node's fields (its answer is not looked at: the node
    // stays), expands a URL range into further nodes; the new ids.
    std::vector<std::uint64_t> AddNode(const QXTreeSelection& sel, bool folder,
                                       const std::function<void(QXNodeProps&)>& edit);

    // The fields of one node, or of several (their sizes added up).
    bool GetProps(const std::vector<std::uint64_t>& ids, QXNodeProps& props);
    // Stores the changed fields of one node; true when something changed.
    bool ApplyProps(std::uint64_t id, const QXNodeProps& props, bool* titleChanged);

private:
    CQXDocNode* Node(std::uint64_t id) const;
    bool IsRoot(std::uint64_t id) const;
    int KindOf(std::uint64_t id) const;

    CQXDoc& m_doc;
};
