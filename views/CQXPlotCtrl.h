#pragma once
// The scrolling speed plot. The scale layer (background, frame, guide dots,
// limits and captions) is drawn into an image at the first paint after a
// change; a paint puts the line of at most 300 samples over it.
#include <QColor>
#include <QImage>
#include <QWidget>

class QXPlotModel;

class CQXPlotCtrl : public QWidget {
    Q_OBJECT
public:
    // The model holds the samples; it stays the caller's.
    explicit CQXPlotCtrl(QXPlotModel* model, QWidget* parent = nullptr);

    void SetXAxisText(const QString& text);
    void SetYAxisText(const QString& text);
    void SetBackColor(const QColor& c);
    // A pattern under the plot; a null image takes the colour again.
    void SetBackPicture(const QImage& picture);
    void SetScaleColor(const QColor& c);
    void SetLineColor(const QColor& c);
    // After the model's samples or range changed.
    void RebuildBackground();

    // The whole control as painted, for tests and screenshots.
    QImage Render() const;
    // Where the curve is drawn; the limits sit left of it, the caption below.
    QRect PlotArea() const;
    // The font of the limits and the caption.
    static QFont LabelFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintInto(QPainter& p) const;
    void DrawScaleLayer() const;
    // The model's size made the control's.
    void FollowSize() const;

    QXPlotModel* m_model;
    QString m_xText;
    QString m_yText;
    QColor m_back{0, 0, 0};
    QImage m_backPicture;
    QColor m_scale{0, 255, 255};
    QColor m_line{255, 255, 255};
    mutable QImage m_scaleLayer;
    mutable bool m_scaleStale = true;
};
