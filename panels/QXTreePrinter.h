#pragma once
// Prints the rows a tree view shows, as they stand on the screen (indent,
// picture, text), cut into pages line by line, with the project title above
// and "Page n/m" below each page. To a printer, or to a PDF file when there
// is no printer and the user names one.
#include <QString>

#include <vector>

class QPagedPaintDevice;
class QTreeView;
class QWidget;

// Lines per page and page count for a number of lines (plain arithmetic).
struct QXTreePrintLayout {
    int lines = 0;
    int linesPerPage = 0;
    int pages = 0;
    // Eight lines of every page stay free for the margins, the title and
    // the page number.
    static QXTreePrintLayout Compute(int lines, int pageHeight, int lineHeight);
};

class QXTreePrinter {
public:
    QXTreePrinter(QTreeView& view, QString title) : m_view(view), m_title(std::move(title)) {}

    // The page count written, 0 with *error set when nothing was.
    int PrintToPdf(const QString& path, QString* error);
    // The printer when one is installed; else a PDF file the user names;
    // else it says that nothing was printed.
    void PrintWithDialog(QWidget* parent);

private:
    int Render(QPagedPaintDevice& device, int resolution, QString* error);

    QTreeView& m_view;
    QString m_title;
};
