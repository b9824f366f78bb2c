#pragma once
// The update check in the program: the New Version dialog, the browser, the
// frame's timer. Check for new version says so when nothing newer is found.
#include "engine/QXUpdateCheck.h"

class QWidget;

class QXAppUpdateHost : public QXUpdateCheckHost {
public:
    explicit QXAppUpdateHost(QWidget* parent) : m_parent(parent) {}
    bool HasDocument() override;
    bool IsConnected() override;
    void StopUpdateCheckTimer() override;
    bool OfferNewVersion(const std::string& version, const std::string& features) override;
    bool OpenUrlInBrowser(const std::string& url) override;

    // automatic: the timer's check (silent). Otherwise with found given,
    // "You are running the latest program version." when nothing newer came.
    static QXUpdateCheck::Outcome CheckForUpdate(bool automatic, bool* found, QWidget* parent);

private:
    QWidget* m_parent;
};
