#pragma once
// "Connection": the tabs "Connection Type" and "Proxy Server". A tab that
// refuses its values is selected and fails the page.
#include "dialogs/CQXOptPage.h"

class CQXOptPage1_1;
class CQXOptPage1_2;
class QTabWidget;

class CQXOptPage1 : public CQXOptPage {
    Q_OBJECT
public:
    CQXOptPage1(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXOptionsForm& f) override;
    bool Store(QXOptionsForm& f) override;
    // Applies the lock to the tab of that index (0 type, 1 proxy).
    void EnableTab(int index);
    void EnableControls(int locked) override;
    int GetConnectionType() const;
    QTabWidget* Tabs() const { return m_tabs; }

private:
    void ShowTab();
    QTabWidget* m_tabs;
    CQXOptPage1_1* m_type;
    CQXOptPage1_2* m_proxy;
};
