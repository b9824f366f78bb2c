#pragma once
// "Project Settings": a page list at the left, the caption band and the
// five pages. It edits the record it is given (callers give it a copy and
// apply the copy after OK, so Cancel leaves the project as it was); OK
// checks every page and stays on the first that fails.
#include "dialogs/QXSettingsForm.h"

#include <QDialog>

#include <array>
#include <functional>

class CQXButList;
class CQXPanel;
class CQXPrjPage;
class QPushButton;
class QStackedWidget;

class CQXProjectDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXProjectDlg(QWidget* parent = nullptr);

    QXProjectSettings* m_settings = nullptr;
    int m_downloadRunning = 0;
    int m_startPage = 0;
    // Writes the default template from the stored record; without it
    // "Set As Default" is disabled.
    std::function<bool(const QXProjectSettings&)> m_setAsDefault;

    int exec() override;
    void accept() override;
    // Pages into the record; false (message shown, failing page and tab
    // selected) when a value is refused.
    bool StoreSettings();
    void ShowPage(int index);
    int CurrentPage() const;
    // The help topic of the page shown (of its tab on the Advanced page).
    int HelpTopic() const;
    CQXPrjPage* Page(int index) const;
    QPushButton* SetAsDefaultButton() const { return m_default; }
    CQXButList* NavList() const { return m_nav; }

private:
    void Fail(int page, int tab, const std::string& message);

    CQXButList* m_nav;
    CQXPanel* m_caption;
    QStackedWidget* m_stack;
    std::array<CQXPrjPage*, 5> m_pages{};
    QPushButton* m_default;
    QXSettingsForm m_form;
};
