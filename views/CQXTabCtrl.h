#pragma once
// The dialogs' tab control on skinned backgrounds: a background brush of a
// colour or picture under everything, thin outlined tabs with an orange
// highlight on the selected and the focused tab, and a page frame open
// under the selected tab.
#include <QColor>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>

#include <vector>

class QPainter;

class CQXTabPainter {
public:
    // A tab's item rectangle adjusted for drawing (right and bottom are
    // outside it, as QRect::right() + 1).
    static QRect AdjustTabRect(QRect item, int index, bool selected);
    // One tab's outline and highlight in tab-bar coordinates.
    static void DrawTab(QPainter& p, const QRect& adjusted, bool highlighted);
    // The page frame in the control's client rectangle; gapStart, gapEnd
    // and frameTop come from the selected tab (all 0 without one).
    static void DrawBody(QPainter& p, const QRect& client, int gapStart, int gapEnd, int frameTop);
};

class CQXTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit CQXTabBar(QWidget* parent = nullptr);
    void SetBackground(const QBrush& brush, const QColor& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBrush m_brush;
    QColor m_text;
};

class CQXTabCtrl : public QTabWidget {
    Q_OBJECT
public:
    explicit CQXTabCtrl(QWidget* parent = nullptr);
    // A null picture gives a solid background of the colour.
    void SetBackground(const QColor& background, const QColor& text, const QImage& picture = QImage());
    const QBrush& Background() const { return m_brush; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CQXTabBar* m_bar;
    QBrush m_brush;
};
