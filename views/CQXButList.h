#pragma once
// The navigation list of the settings dialogs: a column of picture buttons
// with a vertical scroll bar. A click, or SetCurSel, reports 1000 + the
// button's index to the notify callback (the dialog shows that page).
#include "views/QXButListLayout.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

class CQXButton;
class QScrollBar;

class CQXButList : public QWidget {
    Q_OBJECT
public:
    explicit CQXButList(QWidget* parent = nullptr);

    void SetLayout(std::function<int(int)> notify, int buttonWidth, int buttonHeight, bool hover);
    // Only buttons added afterwards take the colours; the list's own
    // background follows at once.
    void SetColors(const QColor& background, const QColor& text);
    bool AddButton(const QImage& picture, const QString& caption, int index);
    int SetCurSel(int index);
    int GetCurSel() const { return m_selection; }
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    CQXButton* GetButton(int index) const { return m_buttons.at(static_cast<std::size_t>(index)); }
    const QXButListLayout& GetLayout() const { return m_layout; }
    QScrollBar* GetScrollBar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Up, Down, Home and End select the neighbouring, first and last page.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Recalc(bool pullBack);
    void OnButton(int id);
    void OnScrollAction(int action);

    std::function<int(int)> m_notify;
    int m_selection = 0;
    int m_bw = 20, m_bh = 20;
    bool m_hover = true;
    QColor m_background;
    QColor m_text;
    std::vector<CQXButton*> m_buttons;
    QScrollBar* m_bar;
    QXButListLayout m_layout;
};
