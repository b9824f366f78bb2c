#pragma once
// "Advanced": automation, download options, the remembered lists with
// their "Clear" buttons (which act at once), the contents tree's font, the
// notification area and the project backup.
#include "dialogs/CQXOptPage.h"

#include <functional>

class QCheckBox;
class QFont;
class QPushButton;

// The font of the options' four font fields (height in pixels).
QFont QXFontOfOptions(const QXProgramOptions& o);

class CQXOptPage4 : public CQXOptPage {
    Q_OBJECT
public:
    CQXOptPage4(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXOptionsForm& f) override;
    bool Store(QXOptionsForm& f) override;
    void EnableControls(int locked) override;
    void EnableClearButtons(int locked);
    // Auto Disconnect only goes with a modem connection.
    void EnableAutoDisconnect(bool modem);
    // Called after "Clear" of the template list (the General page's list).
    std::function<void()> m_clearTemplateList;

private:
    void ChangeFont();
    QCheckBox *m_disconnect, *m_shutdown, *m_cache, *m_redirect, *m_remUrl, *m_remBrowser, *m_remFind;
    QCheckBox *m_remTemplates, *m_tray, *m_backup;
    QPushButton *m_clearUrl, *m_clearBrowser, *m_clearFind, *m_clearTemplates, *m_font;
    QXProgramOptions m_fontValues;   // the tree font (the four font fields)
};
