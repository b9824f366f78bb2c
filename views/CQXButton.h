#pragma once
// One entry of the navigation list: a picture above a caption, flat until
// the mouse is over it (hover flag), sunken while pressed. A release over
// it reports its id to the list.
#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

class QPainter;

class CQXButton : public QWidget {
    Q_OBJECT
public:
    CQXButton(const QString& caption, int id, const QImage& picture, bool hover, const QColor& text,
              const QColor& background, QWidget* parent);

    int GetId() const { return m_id; }
    // Called with the id when a click ends over the button.
    void SetClicked(std::function<void(int)> clicked) { m_clicked = std::move(clicked); }
    bool IsPressed() const { return m_pressed; }
    bool IsHovered() const { return m_hovered; }
    // The caption without its first "&".
    QString GetCaption() const;
    // The caption as set, "&" included.
    const QString& GetRawCaption() const { return m_caption; }
    void SetCaption(const QString& caption);
    const QImage& GetPicture() const { return m_picture; }

    // The frame for a client of width x height, as the states ask.
    static void DrawFrame(QPainter& p, int width, int height, const QColor& background, bool hoverFlag,
                          bool pressed, bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void DrawContent(QPainter& p);
    void SetState(bool pressed, bool hovered);

    QString m_caption;
    int m_id;
    QImage m_picture;
    bool m_hover;
    QColor m_text;
    QColor m_background;
    bool m_pressed = false;
    bool m_hovered = false;
    std::function<void(int)> m_clicked;
};
