/*
 * A label that opens a web address on release of the left button, provided its string id is set
 * and the string can be loaded.
 */
#include "dialogs/CQXLinkWnd.h"

#include "platform/AppServices.h"
#include "platform/QXExternalBrowser.h"

#include <QMouseEvent>

CQXLinkWnd::CQXLinkWnd(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

void CQXLinkWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (m_urlStringId && event->button() == Qt::LeftButton) {
        std::string url;
        if (LoadUiString(m_urlStringId, url)) OpenUrlInBrowser(url);
    }
    QLabel::mouseReleaseEvent(event);
}
