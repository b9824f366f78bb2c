#pragma once
// "Quarrydex Options": a page list at the left, the caption band and the six
// pages. It edits the record it is given only at OK, after every page has
// passed; a page that refuses a value stays shown with the dialog open.
// While a download runs it opens on "Advanced" with the locked controls
// disabled.
#include "dialogs/QXOptionsForm.h"
#include "dialogs/QXOptionsServices.h"

#include <QDialog>

#include <array>

class CQXOptPage;
class CQXOptPage1;
class CQXOptPage2;
class CQXOptPage4;
class CQXButList;
class CQXPanel;
class QStackedWidget;

class CQXOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXOptionsDlg(QWidget* parent = nullptr);

    QXProgramOptions* m_options = nullptr;
    int m_downloadRunning = 0;
    // Set before exec.
    QXOptionsServices m_services;

    int exec() override;
    void accept() override;
    // Validates the pages and writes the record; false (message shown, the
    // failing page selected) when a value is refused.
    bool OnOK();
    void ShowPage(int pageIndex);
    void EnablePage(int pageIndex);
    int CurrentPage() const;
    CQXOptPage* Page(int pageIndex) const;
    void ClearTemplateList();
    void OnHelp();
    CQXButList* NavList() const { return m_nav; }

private:
    void BuildNavList();
    void LoadOptions();

    CQXButList* m_nav;
    CQXPanel* m_caption;
    QStackedWidget* m_stack;
    std::array<CQXOptPage*, kOptPageCount> m_pages{};
    QXOptionsForm m_form;
};
