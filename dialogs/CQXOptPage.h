#pragma once
// A page (or tab) of the Program Options dialog: it shows members of the
// dialog's form and takes them back. Store fails, with the message to show,
// when a field holds no whole number.
#include "dialogs/QXOptionsForm.h"
#include "dialogs/QXOptionsServices.h"

#include <QWidget>

#include <string>

class CQXOptPage : public QWidget {
    Q_OBJECT
public:
    CQXOptPage(int dialogId, const QXOptionsServices* services, QWidget* parent);
    virtual void Load(const QXOptionsForm& f) = 0;
    virtual bool Store(QXOptionsForm& f) = 0;
    // Enables the controls a running download locks (locked = 1).
    virtual void EnableControls(int locked) { m_locked = locked; }
    const std::string& Error() const { return m_error; }

protected:
    const QXOptionsServices& Services() const { return *m_services; }
    // Opens the address of a string id when it is an http(s) address.
    void OpenLink(int stringId) const;
    const QXOptionsServices* m_services;
    int m_locked = 0;
    std::string m_error;
};
