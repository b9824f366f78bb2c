#pragma once
// The progress of one export: steps of the progress dialog when there is
// one, else "Exporting... (42%)" in the status line while the document's
// exporting flag stays set (Stop Download clears it).
#include <string>

class CQXDoc;
class QXFrameChannel;

class QXExportProgress {
public:
    QXExportProgress(CQXDoc* doc, QXFrameChannel* dialog) : m_doc(doc), m_dialog(dialog) {}
    // False when the export is to stop.
    bool Step(int index, int total);
    // The bar at upper, its end, or "Exporting... (100%)".
    void Finish(int upper);
    void SetText(const std::string& text);
    // Stop was pressed in the dialog (or the flag was cleared).
    bool WasStopped() const { return m_stopped; }
    QXFrameChannel* Dialog() const { return m_dialog; }
    CQXDoc* Doc() const { return m_doc; }

private:
    CQXDoc* m_doc;
    QXFrameChannel* m_dialog;
    bool m_stopped = false;
};
