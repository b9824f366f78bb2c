#pragma once
// "Create a New Project": the new-project wizard over a working copy of the
// settings. Its pages move by the model's table; the video road's pages come
// from an installed factory (without one only a website can be chosen).
#include "dialogs/CQXPrjWizPage.h"
#include "dialogs/QXPrjWizModel.h"

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

class CQXPrjWiz : public QDialog {
    Q_OBJECT
public:
    // Makes the page of index 11 or 12 of the video road.
    using VideoPageFactory = std::function<CQXPrjWizPage*(int index, QXPrjWizModel&, QWidget* parent)>;
    static void SetVideoPageFactory(VideoPageFactory factory);

    explicit CQXPrjWiz(QWidget* parent = nullptr);
    QXPrjWizModel m_model;

    // Builds the pages and runs the wizard; true when it ended with Finish.
    bool Run();
    // The moves of the Back and Next buttons; -1 when nothing moved.
    int GoToPage(int direction);
    int CurrentIndex() const;
    CQXPrjWizPage* Page(int index) const;
    int ButtonsShown() const { return m_buttons; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }

    void accept() override;

private:
    void Activate(int index);
    void SetButtons(int buttons);
    // Next when it can go on, else Finish when shown; null when neither.
    QPushButton* DefaultButton() const;

    std::array<CQXPrjWizPage*, QXPrjWizModel::PageCount> m_pages{};
    QStackedWidget* m_stack = nullptr;
    QLabel* m_caption = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    int m_buttons = 0;
};
