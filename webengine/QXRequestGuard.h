#pragma once
// Decides which requests a browser page may make. The hidden parser page
// reaches only the origins it is given (scheme, host and port of the site
// being copied), only for the resource types that can make links (the page,
// scripts, XHR/fetch); the Browser view reaches local files below its copy
// folder (and the program's own pages) only, and the web unless the
// program works offline.
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <mutex>

class QXRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    enum class Mode { Parser, View };
    explicit QXRequestGuard(Mode mode, QObject* parent = nullptr);

    // Parser mode: the addresses whose origins the page may reach.
    void SetAllowedOrigins(const QList<QUrl>& addresses);
    // View mode: the folder whose files file:// may open (empty: none).
    void SetLocalRoot(const QString& folder);
    // View mode: the folder of the program's own pages (welcome, help).
    void SetOwnPagesRoot(const QString& folder);
    // View mode: one more local file that file:// may open.
    void AllowLocalFile(const QString& path);

    bool Allows(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type) const;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;


private:
    bool AllowsLocal(const QString& path) const;

    Mode m_mode;
    mutable std::mutex m_lock;
    QSet<QString> m_origins;
    QString m_localRoot;
    QString m_ownRoot;
    QString m_localFile;
};
