#pragma once
// The connection wizard of the first start: the kind of connection, then
// the dial-up or proxy settings, then a closing page. It edits the record
// it is given in place (callers give it a copy and keep the copy only
// after Finish).
#include "dialogs/CQXConnWizPages.h"
#include "dialogs/QXConnWizModel.h"
#include "dialogs/QXOptionsServices.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class QStackedWidget;

class CQXConnWiz : public QDialog {
    Q_OBJECT
public:
    CQXConnWiz(int captionId, QWidget* parent, int firstPage = QXConnWizModel::Kind);

    QXProgramOptions* Options = nullptr;
    QXOptionsServices m_services;

    // Builds the pages and runs the wizard; true when it ended with Finish.
    bool Run();
    // Stores the current page, then moves (QXConnWizModel::Back or Next);
    // the new page, or -1 when nothing moved.
    int GoToPage(int direction);
    int CurrentIndex() const;
    CQXConnWizPage* Page(int index) const;
    int ButtonsShown() const { return m_buttons; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }

    void accept() override;

private:
    void Activate(int index);

    int m_firstPage;
    std::array<CQXConnWizPage*, QXConnWizModel::PageCount> m_pages{};
    QStackedWidget* m_stack = nullptr;
    QLabel* m_caption = nullptr;
    QPushButton *m_back = nullptr, *m_next = nullptr, *m_finish = nullptr;
    int m_buttons = 0;
};

// The first start's connection step: a copy of options with the system's
// proxy imported goes through the wizard and replaces options after Finish.
// True when it did.
bool RunConnectionWizard(QWidget* parent, QXProgramOptions& options, const QXOptionsServices& services);
