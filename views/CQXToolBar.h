#pragma once
// A toolbar on a skinned background: it fills itself with a colour or with
// a pattern picture that the owner keeps (the toolbar only points at it and
// reads it at every paint, so a later change of the picture shows at the
// next repaint). Without a colour it is the style's plain toolbar.
#include <QColor>
#include <QImage>
#include <QToolBar>

class CQXToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CQXToolBar(const QString& title, QWidget* parent = nullptr);

    // An invalid colour gives back the style's own look; pattern may be
    // null, and a null picture it points at means the solid colour.
    void SetBackground(const QColor& colour, const QImage* pattern = nullptr);
    // The brush the next paint fills with (a solid brush of an invalid
    // colour when the style paints).
    QBrush BackgroundBrush() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
    const QImage* m_pattern = nullptr;
};
