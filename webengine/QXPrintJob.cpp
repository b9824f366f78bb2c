#include "webengine/QXPrintJob.h"

#include "browser/QXBrowserRuntime.h"
#include "webengine/QXEngineProfiles.h"
#include "webengine/QXRequestGuard.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

QXPrintJob::QXPrintJob(const QString& document, const QString& copyFolder, QObject* parent)
    : QObject(parent), m_document(document), m_copyFolder(copyFolder)
{
}

QXPrintJob::~QXPrintJob() { delete m_view; }

bool QXPrintJob::Load(std::function<void(bool)> loaded)
{
    if (!QXBrowserRuntime::Start())
        return false;
    QWebEngineProfile* profile = QXEngineProfiles::View();
    if (!profile)
        return false;
    m_guard = new QXRequestGuard(QXRequestGuard::Mode::View, this);
    m_guard->SetLocalRoot(m_copyFolder);
    m_guard->AllowLocalFile(m_document);
    auto* page = new QWebEnginePage(profile, this);
    page->setUrlRequestInterceptor(m_guard);
    // The document prints itself in an outside browser only.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // This engine ignores page breaks inside table cells: the rows become
    // plain blocks (the script runs in the application's world only).
    QWebEngineScript blocks;
    blocks.setName(QStringLiteral("qx-print-blocks"));
    blocks.setWorldId(QWebEngineScript::ApplicationWorld);
    blocks.setInjectionPoint(QWebEngineScript::DocumentReady);
    blocks.setSourceCode(QStringLiteral(
        "(function(){var s=document.createElement('style');"
        "s.textContent='table,tbody,tr,td{display:block}';"
        "(document.head||document.documentElement).appendChild(s);})();"));
    page->scripts().insert(blocks);
    m_view = new QWebEngineView;
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->setPage(page);
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(page, &QWebEnginePage::loadFinished, this, [once, loaded](bool ok) {
        disconnect(*once);
        loaded(ok);
    });
    m_view->load(QUrl::fromLocalFile(m_document));
    return true;
}

bool QXPrintJob::PrintToPdf(const QString& pdfPath, std::function<void(bool)> done)
{
    return Load([this, pdfPath, done](bool ok) {
        if (!ok) {
            done(false);
            return;
        }
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(m_view->page(), &QWebEnginePage::pdfPrintingFinished, this,
                        [once, done](const QString&, bool printed) {
                            disconnect(*once);
                            done(printed);
                        });
        m_view->page()->printToPdf(pdfPath);
    });
}

bool QXPrintJob::PrintTo(QPrinter* printer, std::function<void(bool)> done)
{
    return Load([this, printer, done](bool ok) {
        if (!ok) {
            done(false);
            return;
        }
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(m_view, &QWebEngineView::printFinished, this, [once, done](bool printed) {
            disconnect(*once);
            done(printed);
        });
        m_view->print(printer);
    });
}
