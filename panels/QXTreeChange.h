#pragma once
// What the tree thread hands the user-interface thread: ready rows of the
// contents tree, keyed by node id. Nothing here points into the document.
#include <cstdint>
#include <string>
#include <vector>

struct QXTreeRow {
    std::uint64_t id = 0;        // the node's id
    std::uint64_t parentId = 0;  // 0 for a top-level row
    std::uint64_t afterId = 0;   // the previous shown sibling, 0 = first
    std::string text;
    int kind = 0;                // QX_NODE_*
    int image = 0;
    int selectedImage = 0;
    bool hasChildren = false;
};

struct QXTreeChange {
    enum Type {
        Reset,     // rows: the new top level; the view drops everything else;
                   // the Children of the top rows follow
        Clear,     // the view becomes empty
        Children,  // rows: every shown child of key, in order
        Update,    // rows[0]: one node, inserted or refreshed in place
        Remove,    // key: the node's row goes with everything below it
        Select,    // key: selected alone and scrolled into view
        Expand,    // mode 0 expand all, 1 collapse all, 2 go to the top
    };
    Type type = Reset;
    std::uint64_t key = 0;
    int mode = 0;            // Expand; for Update: 1 expand, 2 collapse, 0 leave;
                             // for Children: 1 opens the rows that have children
    bool reloadChildren = false;  // Update: the node's loaded children are stale
    bool truncated = false;       // the tree limit cut the rows short
    std::vector<QXTreeRow> rows;
};
