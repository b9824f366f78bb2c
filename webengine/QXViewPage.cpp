#include "webengine/QXViewPage.h"

namespace {

// Takes the first address a new window would load and hands it on.
class PopupTaker : public QWebEnginePage {
public:
    PopupTaker(QWebEngineProfile* profile, std::function<void(const QUrl&)> take, QObject* parent)
        : QWebEnginePage(profile, parent), m_take(std::move(take)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && m_take) {
            auto take = std::move(m_take);
            m_take = nullptr;
            deleteLater();
            take(url);
        }
        return false;
    }

private:
    std::function<void(const QUrl&)> m_take;
};

} // namespace

QXViewPage::QXViewPage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> popup, QObject* parent)
    : QWebEnginePage(profile, parent), m_popup(std::move(popup))
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature f) { setFeaturePermission(origin, f, PermissionDeniedByUser); });
}

QWebEnginePage* QXViewPage::createWindow(WebWindowType)
{
    ++m_popups;
    return new PopupTaker(profile(), [this](const QUrl& url) {
        if (m_popup && m_popup(url))
            setUrl(url);
    }, this);
}

bool QXViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (m_filter && !m_filter(url, isMainFrame))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
