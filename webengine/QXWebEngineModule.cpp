#include "webengine/QXWebEngineModule.h"

#include "webengine/CQXWebWnd.h"
#include "webengine/QXDomParseHost.h"
#include "webengine/QXEngineProfiles.h"
#include "webengine/QXPrintJob.h"
#include "webengine/QXWebViewPane.h"

bool QXWebEngineModule::Start() { return QXEngineProfiles::Create(); }

std::unique_ptr<QXWebPane> QXWebEngineModule::CreatePane(QWidget* parent, QXWebPane::Hooks hooks)
{
    QWebEngineProfile* profile = QXEngineProfiles::View();
    if (!profile)
        return nullptr;
    return std::make_unique<QXWebViewPane>(profile, parent, std::move(hooks));
}

QXParseService* QXWebEngineModule::CreateParseService(QObject* parent) { return new QXDomParseHost(parent); }

QXWebWindow* QXWebEngineModule::CreateWebWindow(QObject* owner) { return new CQXWebWnd(owner); }

bool QXWebEngineModule::Print(const QString& document, const QString& copyFolder, QPrinter* printer,
                              const QString& pdfPath, QObject* parent, std::function<void(bool)> done)
{
    auto* job = new QXPrintJob(document, copyFolder, parent);
    auto finish = [job, done](bool ok) {
        job->deleteLater();
        done(ok);
    };
    if (printer ? job->PrintTo(printer, finish) : job->PrintToPdf(pdfPath, finish))
        return true;
    delete job;
    return false;
}

extern "C" Q_DECL_EXPORT QXWebEngine* QxWebEngineEntry()
{
    static QXWebEngineModule engine;
    return &engine;
}
