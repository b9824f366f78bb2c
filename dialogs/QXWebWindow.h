#pragma once
// A small browser out of sight that loads one page at a time and tells its
// owner when a load ended, with the page's HTML as it stands then.
#include <QObject>
#include <QString>

class QXWebWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~QXWebWindow() override = default;
    // Starts loading url; every load that ends gives one PageLoaded.
    virtual void Navigate(const QString& url) = 0;
    // Frees the browser; nothing is reported after it.
    virtual void DestroyBrowser() = 0;

signals:
    void PageLoaded(const QString& html);
};
