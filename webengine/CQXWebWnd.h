#pragma once
// The small browser of the wizard's video page: a page out of sight in an
// off-the-record profile that loads web addresses only, plays no sound,
// fetches no media, opens no window and shows no dialog. Every load that
// ends hands the page's HTML to its owner.
#include "dialogs/QXWebWindow.h"

#include <QPointer>

class QWebEnginePage;
class QWebEngineUrlRequestInterceptor;

class CQXWebWnd : public QXWebWindow {
    Q_OBJECT
public:
    explicit CQXWebWnd(QObject* parent = nullptr);
    ~CQXWebWnd() override;
    void Navigate(const QString& url) override;
    void DestroyBrowser() override;
    // The address a typed text stands for; empty unless http or https.
    static QUrl WebAddress(const QString& text);

private:
    bool CreateBrowser();
    void ReportNothing();

    QWebEngineUrlRequestInterceptor* m_guard = nullptr;
    QPointer<QWebEnginePage> m_page;
    int m_generation = 0;
};
