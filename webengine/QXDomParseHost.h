#pragma once
// Serves the core's document-model parse requests on the user-interface
// thread, one at a time: loads the saved page into the hidden parser page
// (30 s at most), lets its zero-delay timers run, walks it (60 s at most
// per script call, and per address that a javascript: link opens, which a
// second hidden page loads to learn where it leads) and answers. Without a working browser engine the
// request is answered at once with 0 and the core logs it.
#include "browser/QXWebEngine.h"

#include <QObject>
#include <QList>
#include <QUrl>
#include <QString>

#include <memory>
#include <string>

struct QXXparseRequest;
class QXParserPage;
class QXRequestGuard;

class QXDomParseHost : public QObject, public QXParseService {
    Q_OBJECT
public:
    explicit QXDomParseHost(QObject* parent = nullptr);
    ~QXDomParseHost() override;

    // 1 when the page went through the browser, 0 when no browser is there.
    int Serve(const QXXparseRequest& request) override;

    void SetTimeouts(int loadMs, int scriptMs);
    int ServedCount() const { return m_served; }

private:
    QXParserPage* Page();
    // page, or a new one in its place when it is missing or its renderer died.
    static QXParserPage* Renew(QXParserPage*& page);
    // A hidden page with a request guard of its own; null without a browser.
    static QXParserPage* NewPage();
    // Where address finally leads, when it lies on the page's origin or a
    // start address's origin; empty otherwise or when nothing loaded.
    std::string Resolve(const std::string& address, const QXXparseRequest& request, const QList<QUrl>& origins);

    QXParserPage* m_page = nullptr;
    QXParserPage* m_resolver = nullptr;
    bool m_busy = false;
    int m_loadMs = 30000;
    int m_scriptMs = 60000;
    int m_served = 0;
    int m_deaths = 0;
};
