#pragma once
// The notification-area icon (id 228): the program's picture, or during a
// download alternately the second one; its menu holds Open, Start, Pause,
// Stop and Exit. Where the desktop has no tray nothing is shown.
#include <QObject>

class QMenu;
class QSystemTrayIcon;

class QXTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit QXTrayIcon(QObject* parent = nullptr);
    ~QXTrayIcon() override;

    // Icon resource 264 or 265; 0 removes the icon. False when no tray exists.
    bool SetIcon(int resourceId);
    bool IsShown() const;
    int ShownIcon() const { return m_shown; }
    void SetMenu(QMenu* menu);
    static bool IsTrayAvailable();

signals:
    // A double click: the frame opens its window.
    void OpenRequested();

private:
    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
    int m_shown = 0;
};
