/*
 * Wraps a QSystemTrayIcon that is created at the first non-zero SetIcon while a tray exists.
 * SetMenu may come before or after that, since the menu pointer is kept and given to the new icon.
 * SetIcon(0) only hides the icon, and the object is used again at the next show.
 */
#include "app/QXTrayIcon.h"

#include "app/QXFrameIcons.h"

#include <QMenu>
#include <QSystemTrayIcon>

QXTrayIcon::QXTrayIcon(QObject* parent) : QObject(parent) {}

QXTrayIcon::~QXTrayIcon()
{
    SetIcon(0);
}

bool QXTrayIcon::IsTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QXTrayIcon::SetMenu(QMenu* menu)
{
    m_menu = menu;
    if (m_icon)
        m_icon->setContextMenu(menu);
}

bool QXTrayIcon::IsShown() const
{
    return m_icon && m_icon->isVisible();
}

bool QXTrayIcon::SetIcon(int resourceId)
{
    if (resourceId == 0) {
        if (m_icon)
            m_icon->hide();
        m_shown = 0;
        return true;
    }
    if (!IsTrayAvailable())
        return false;
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(this);
        m_icon->setToolTip(QStringLiteral("Quarrydex"));
        m_icon->setContextMenu(m_menu);
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason r) {
                    // Trigger is Qt's reason for a single click, so that emits the signal too.
                    if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger)
                        emit OpenRequested();
                });
    }
    // Reloads the picture only when the id changes; hiding set m_shown to 0, so the next show sets
    // it again.
    if (m_shown != resourceId)
        m_icon->setIcon(QXResourceIcon(resourceId));
    m_icon->show();
    m_shown = resourceId;
    return true;
}
