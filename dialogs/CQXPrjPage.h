#pragma once
// A page (or tab) of the Project Settings dialog: it shows fields of the
// dialog's form and takes them back. Store fails, with the message to show,
// when a field holds no number.
#include "dialogs/QXSettingsForm.h"

#include <QWidget>

#include <string>

class QLineEdit;

class CQXPrjPage : public QWidget {
    Q_OBJECT
public:
    CQXPrjPage(int dialogId, QWidget* parent);
    virtual void Load(const QXSettingsForm& f) = 0;
    virtual bool Store(QXSettingsForm& f) = 0;
    // Enables what a running download locks.
    virtual void SetDownloadRunning(bool running) { m_running = running; }
    const std::string& Error() const { return m_error; }

protected:
    bool ReadInteger(QLineEdit* edit, long long& out);
    bool ReadInteger(QLineEdit* edit, int& out);
    bool ReadNumber(QLineEdit* edit, double& out);
    bool m_running = false;
    std::string m_error;
};
