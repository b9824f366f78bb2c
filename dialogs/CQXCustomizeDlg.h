#pragma once
// "Customize": the standard toolbar's buttons. The commands not on the bar
// at the left, the bar's buttons in order at the right; Add, Remove, Move
// Up, Move Down and Reset change the copy the dialog holds.
#include "dialogs/QXToolbarLayout.h"

#include <QDialog>
#include <QIcon>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QPushButton;

class CQXCustomizeDlg : public QDialog {
    Q_OBJECT
public:
    struct Command {
        QString text;
        QIcon icon;
    };
    CQXCustomizeDlg(std::vector<int> known, std::function<Command(int)> describe, QXToolbarLayout layout,
                    QXToolbarLayout defaults, QWidget* parent = nullptr);

    const QXToolbarLayout& Layout() const { return m_layout; }
    QListWidget* AvailableList() const { return m_available; }
    QListWidget* ButtonList() const { return m_buttons; }

private:
    void Fill(int selectButton);
    void OnAdd();
    void OnRemove();
    void OnMove(int by);
    void UpdateButtons();
    QListWidgetItem* Item(int id, QListWidget* list) const;

    std::vector<int> m_known;
    std::function<Command(int)> m_describe;
    QXToolbarLayout m_layout;
    QXToolbarLayout m_defaults;
    QListWidget* m_available;
    QListWidget* m_buttons;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
};
