#pragma once
// One print of a site or folder: the print document loaded into a hidden
// view that may open only that file, the files of the copy and the web,
// then printed to a printer or written as a PDF file.
#include <QObject>
#include <QString>

#include <functional>

class QPrinter;
class QWebEngineView;
class QXRequestGuard;

class QXPrintJob : public QObject {
    Q_OBJECT
public:
    QXPrintJob(const QString& document, const QString& copyFolder, QObject* parent = nullptr);
    ~QXPrintJob() override;

    // Loads the document and writes it to pdfPath; done(ok) follows once.
    // False at once (done not called) when there is no browser.
    bool PrintToPdf(const QString& pdfPath, std::function<void(bool)> done);
    // The same onto printer, which must outlive the job.
    bool PrintTo(QPrinter* printer, std::function<void(bool)> done);

private:
    bool Load(std::function<void(bool)> loaded);

    QString m_document;
    QString m_copyFolder;
    QWebEngineView* m_view = nullptr;
    QXRequestGuard* m_guard = nullptr;
};
