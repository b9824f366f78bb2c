#pragma once
#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"

#include <mutex>

namespace qxtest {

// Nodes of the document's tree (the root left out) with the given status.
inline int CountNodesWithStatus(CQXDoc& doc, int status)
{
    int n = 0;
    std::lock_guard<std::recursive_mutex> g(doc.m_treeLock);
    for (CQXDocNode* x = doc.m_tree.GetRoot(); x; x = CQXDocTree::NextPreOrder(x, doc.m_tree.GetRoot()))
        if (x->kind != QX_NODE_ROOT && x->status == status) ++n;
    return n;
}

}  // namespace qxtest
