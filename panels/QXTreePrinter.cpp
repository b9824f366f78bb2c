/*
 * Copies the rows of a tree view into a flat list, divides them into pages and paints them on a
 * paged device. PrintWithDialog chooses between a printer and a PDF file, and both ways end in
 * Render. Render reports the page count, and the callers take 0 as failure and show the error
 * text. Sizes follow from the font as measured on the target device, so the same code serves
 * different resolutions.
 */
#include "panels/QXTreePrinter.h"

#include "platform/AppServices.h"
#include "platform/UiPrompts.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTreeView>

namespace {

struct Line {
    int depth;
    QString text;
    QIcon icon;
};

std::vector<Line> VisibleLines(const QTreeView& view)
{
    std::vector<Line> lines;
    const QAbstractItemModel* model = view.model();
    if (!model)
        return lines;
    // indexBelow steps through expanded branches, so rows below a collapsed parent are left out
    // while rows merely scrolled out of sight are kept. An empty model gives an invalid first
    // index and thus no lines.
    for (QModelIndex at = model->index(0, 0); at.isValid(); at = view.indexBelow(at)) {
        int depth = 0;
        for (QModelIndex p = at.parent(); p.isValid(); p = p.parent())
            ++depth;
        lines.push_back({depth, at.data(Qt::DisplayRole).toString(),
                         at.data(Qt::DecorationRole).value<QIcon>()});
    }
    return lines;
}

} // namespace

QXTreePrintLayout QXTreePrintLayout::Compute(int lines, int pageHeight, int lineHeight)
{
    QXTreePrintLayout layout;
    layout.lines = lines;
    if (lineHeight <= 0)
        return layout;
    // With a page height of 1000 and lines of 20, 50 - 8 = 42 lines fit. The minimum of 1 covers
    // very short pages and keeps the division below from dividing by zero.
    layout.linesPerPage = std::max(1, pageHeight / lineHeight - 8);
    // Rounds up: 100 lines at 42 a page give 141 / 42 = 3 pages.
    layout.pages = lines <= 0 ? 0 : (lines + layout.linesPerPage - 1) / layout.linesPerPage;
    return layout;
}

int QXTreePrinter::Render(QPagedPaintDevice& device, int resolution, QString* error)
{
    // The lines are gathered before the painter starts, so an empty view fails without beginning
    // an output document.
    const std::vector<Line> lines = VisibleLines(m_view);
    if (lines.empty()) {
        *error = QString::fromStdString(LoadUiString(59994));
        return 0;
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        *error = QString::fromStdString(LoadUiString(59995));
        return 0;
    }
    QFont font = m_view.font();
    font.setPointSizeF(10);
    painter.setFont(font);
    // The metrics are taken for the device, not the screen, since the font size is in points and
    // its pixel height depends on the resolution.
    const QFontMetrics metrics(font, &device);
    // A fifth of the font height is added as spacing: a height of 50 gives lines of 60.
    const int lineHeight = metrics.height() + metrics.height() / 5;
    const QRect page = device.pageLayout().paintRectPixels(resolution);
    const QXTreePrintLayout layout = QXTreePrintLayout::Compute(static_cast<int>(lines.size()),
                                                                page.height(), lineHeight);
    const int indent = lineHeight;
    const int margin = 4 * metrics.averageCharWidth();
    const int top = 4 * lineHeight;
    const QString pageFormat = QString::fromStdString(LoadUiString(65082));
    for (int p = 0; p < layout.pages; ++p) {
        // Starting the painter has already opened the first page, so a new one is asked for from
        // the second on.
        if (p > 0)
            device.newPage();
        painter.setPen(Qt::black);
        painter.drawText(QRect(margin, 2 * lineHeight, page.width() - 2 * margin, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
        QString footer = pageFormat;
        // The text must hold two %d. Once the first has become the page number, the same search
        // finds the second, for the total.
        footer.replace(footer.indexOf(QLatin1String("%d")), 2, QString::number(p + 1));
        footer.replace(footer.indexOf(QLatin1String("%d")), 2, QString::number(layout.pages));
        painter.drawText(QRect(margin, page.height() - 3 * lineHeight, page.width() - 2 * margin, lineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, footer);
        const int first = p * layout.linesPerPage;
        const int last = std::min<int>(first + layout.linesPerPage, static_cast<int>(lines.size()));
        for (int i = first; i < last; ++i) {
            const Line& line = lines[static_cast<std::size_t>(i)];
            const int y = top + (i - first) * lineHeight;
            int x = margin + line.depth * indent;
            // A row without a picture starts its text where the picture would stand.
            if (!line.icon.isNull()) {
                const int size = lineHeight - 2;
                line.icon.paint(&painter, QRect(x, y + 1, size, size));
                x += lineHeight + metrics.averageCharWidth();
            }
            painter.drawText(QRect(x, y, page.width() - margin - x, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.text);
        }
    }
    painter.end();
    return layout.pages;
}

int QXTreePrinter::PrintToPdf(const QString& path, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(m_title);
    return Render(printer, printer.resolution(), error);
}

void QXTreePrinter::PrintWithDialog(QWidget* parent)
{
    QString error;
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        QXFileDialogRequest request;
        request.save = true;
        request.title = "Print the Contents Tree to a PDF File";
        request.filter = "PDF Files (*.pdf)|*.pdf|";
        request.defaultExt = "pdf";
        request.initialName = "contents.pdf";
        request.overwritePrompt = true;
        QXFileDialogResult result;
        // Cancelling and an empty path are treated alike, with a message, since the user may not
        // know that no printer was found.
        if (!GetUiPrompts().FileDialog(request, result) || result.path.empty()) {
            GetUiPrompts().MessageBox("No printer is installed, and no PDF file was chosen: the contents tree was "
                                      "not printed.",
                                      QX_MB_OK | QX_MB_ICONINFORMATION);
            return;
        }
        if (PrintToPdf(QString::fromStdString(result.path), &error) == 0)
            GetUiPrompts().ShowError(error.toStdString());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    QPrintDialog dialog(&printer, parent);
    // Cancelling the print dialog ends without a message.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (Render(printer, printer.resolution(), &error) == 0)
        GetUiPrompts().ShowError(error.toStdString());
}
