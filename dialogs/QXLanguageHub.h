#pragma once
// Tells every window that the user-interface language changed. Windows that
// show built-in texts connect to LanguageChanged and set them again (menus,
// panes and tabs through the main frame; open dialogs through
// QXUiTranslator).
#include <QObject>

class QXLanguageHub : public QObject {
    Q_OBJECT
public:
    static QXLanguageHub& Instance();
    // Emits LanguageChanged on the user-interface thread.
    void Notify();
    int ChangeCount() const { return m_changes; }

signals:
    void LanguageChanged();

private:
    int m_changes = 0;
};
