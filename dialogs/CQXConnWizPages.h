#pragma once
// The connection wizard's pages. Each takes its fields from the wizard's
// record when shown and puts them back when left; Store fails (message in
// Error) on a port that is no whole number.
#include "dialogs/QXOptionsServices.h"
#include "platform/AppServices.h"

#include <QWidget>

#include <string>

class CQXOptPage1_2;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CQXConnWizPage : public QWidget {
    Q_OBJECT
public:
    CQXConnWizPage(int dialogId, const QString& caption, QWidget* parent);
    virtual void Load(const QXProgramOptions& o) = 0;
    virtual bool Store(QXProgramOptions& o) = 0;
    const QString& Caption() const { return m_caption; }
    const std::string& Error() const { return m_error; }

protected:
    // The page's picture strip at the left, its contents in the returned
    // widget.
    QWidget* Body();
    std::string m_error;

private:
    QString m_caption;
    QWidget* m_body;
};

// Connection kind: direct, modem (only with a dial-up service) or the
// system's settings.
class CQXConnWizPage1 : public CQXConnWizPage {
    Q_OBJECT
public:
    CQXConnWizPage1(bool dialUpAvailable, QWidget* parent);
    void Load(const QXProgramOptions& o) override;
    bool Store(QXProgramOptions& o) override;

private:
    QRadioButton *m_direct, *m_modem, *m_system;
    bool m_dialUp;
};

// Dial-up entry and its login; the entry list is read on every visit.
class CQXConnWizPage2 : public CQXConnWizPage {
    Q_OBJECT
public:
    CQXConnWizPage2(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXProgramOptions& o) override;
    bool Store(QXProgramOptions& o) override;

private:
    const QXOptionsServices* m_services;
    QComboBox* m_entries;
    QLineEdit *m_user, *m_password;
};

// Proxy server: the six fields only while the proxy is ticked.
class CQXConnWizPage3 : public CQXConnWizPage {
    Q_OBJECT
public:
    explicit CQXConnWizPage3(QWidget* parent);
    void Load(const QXProgramOptions& o) override;
    bool Store(QXProgramOptions& o) override;

private:
    CQXOptPage1_2* m_proxy;
    QXOptionsServices m_none;
};

class CQXConnWizPage4 : public CQXConnWizPage {
    Q_OBJECT
public:
    explicit CQXConnWizPage4(QWidget* parent);
    void Load(const QXProgramOptions&) override {}
    bool Store(QXProgramOptions&) override { return true; }
};
