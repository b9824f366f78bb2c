#pragma once
// Decides which requests a browser page may make. The hidden parser page
// reaches only the hosts it is given (the site being copied), only for the
// resource types that can make links (the page, scripts, XHR/fetch); the
// Browser view reaches the web and local files below its copy folder only.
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

    // Parser mode: the hosts the page may reach (compared ignoring case).
    void SetAllowedHosts(const QSet<QString>& hosts);
    // View mode: the folder whose files file:// may open (empty: none).
    void SetLocalRoot(const QString& folder);
    // View mode: the folder of the program's own pages (welcome, help).
    void SetOwnPagesRoot(const QString& folder);
    // View mode: one more local file that file:// may open.
    void AllowLocalFile(const QString& path);

    bool Allows(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type) const;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether path lies at or below folder once "." and ".." are resolved.
    static bool IsBelow(const QString& path, const QString& folder);

private:
    Mode m_mode;
    mutable std::mutex m_lock;
    QSet<QString> m_hosts;
    QString m_localRoot;
    QString m_ownRoot;
    QString m_localFile;
};
