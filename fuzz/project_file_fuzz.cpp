// Reads arbitrary bytes as a project file, then walks and saves what was
// read: no crash, hang or huge allocation for any input, and whatever was
// read keeps the settings a run relies on in range.
#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"
#include "platform/CQXArchive.h"
#include "platform/UiPrompts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QXScriptedUiPrompts ui;
    static QXScopedUiPrompts scoped(&ui);
    ui.ClearCalls();
    CQXDoc doc;
    CQXArchive in = CQXArchive::ForReadingMemory(data, size);
    in.SetFilePath("/fuzz/p.qxp");
    doc.Serialize(in);
    const QXProjectSettings& s = doc.m_settings;
    Require(s.connections >= 1 && s.connections <= CQXDoc::kMaxWorkers);
    Require(s.pause >= 0 && s.pause <= 3600);
    Require(s.timeout >= 10 && s.timeout <= 600);
    Require(s.startUrlCount >= 1 && s.startUrlCount <= kQXMaxStartUrls);
    // A file that is no project says so and reads nothing.
    Require(!doc.IsInvalidProjectFile() || ui.MessageBoxTexts().size() == 1u);
    CQXDocNode* root = doc.m_tree.GetRoot();
    for (CQXDocNode* x = root; x; x = CQXDocTree::NextLevelOrder(x, root)) {
    }
    std::string out;
    CQXArchive store = CQXArchive::ForWritingString(&out);
    doc.Serialize(store);
    return 0;
}
