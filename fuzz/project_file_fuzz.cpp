// Reads arbitrary bytes as a project file, then walks and saves what was
// read: no crash, hang or huge allocation for any input.
#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"
#include "platform/CQXArchive.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CQXDoc doc;
    CQXArchive in = CQXArchive::ForReadingMemory(data, size);
    in.SetFilePath("/fuzz/p.qxp");
    doc.Serialize(in);
    CQXDocNode* root = doc.m_tree.GetRoot();
    for (CQXDocNode* x = root; x; x = CQXDocTree::NextLevelOrder(x, root)) {
    }
    std::string out;
    CQXArchive store = CQXArchive::ForWritingString(&out);
    doc.Serialize(store);
    return 0;
}
