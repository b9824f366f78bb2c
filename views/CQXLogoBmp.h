#pragma once
// A picture on a dialog (the program's logo, a skin's preview): the control
// takes the picture's size plus a thin edge and shows it on its window's
// background colour. Without a picture it paints the button face.
#include <QImage>
#include <QWidget>

class CQXLogoBmp : public QWidget {
    Q_OBJECT
public:
    explicit CQXLogoBmp(QWidget* parent = nullptr);

    // False (and no picture) for a null image. The picture's background
    // (its top-left colour) takes the colour of the control's window.
    bool SetBitmap(const QImage& picture, bool recenter);
    const QImage& GetBitmap() const { return m_picture; }
    // Sizes the control to the picture; false without one.
    bool FitToPicture(bool recenter);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QImage m_source;
    QImage m_picture;
};
