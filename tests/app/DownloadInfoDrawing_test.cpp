// The Download Info view's drawing, rendered off screen and sampled: the
// segment clocks, the speed plot and the form's arrangement.
#include "views/CDigistring.h"
#include "views/CQXDownldInfo.h"
#include "views/CQXPlotCtrl.h"
#include "views/QXDigiChars.h"
#include "views/QXPlotModel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>

namespace {

const QColor kBack(0, 0, 0), kOff(0, 64, 0), kOn(0, 255, 0);

QImage Digits(const std::string& text, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    CDigistring::Paint(p, img.rect(), QXDigiChars::BuildChars(text), kOff, kOn, kBack);
    return img;
}

QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

TEST(DigitDrawing, SegmentsLightByMaskAndTheTextIsCentred)
{
    // At scale 1 a design point lands on its own pixel.
    const QImage one = Digits("1", 49, 83);
    EXPECT_EQ(At(one, 41, 24), kOn);    // upper right
    EXPECT_EQ(At(one, 41, 60), kOn);    // lower right
    EXPECT_EQ(At(one, 24, 7), kOff);    // top, unlit: off colour
    EXPECT_EQ(At(one, 7, 24), kOff);    // upper left
    EXPECT_EQ(At(one, 0, 0), kBack);

    // 330 x 83 units in a control three times as wide as high: the width is
    // filled, the height centred (13 rows above and below at scale 1).
    const QImage clock = Digits("12:34:56", 330, 110);
    for (int x = 0; x < 330; ++x) {
        EXPECT_EQ(At(clock, x, 12), kBack) << x;
        EXPECT_EQ(At(clock, x, 97), kBack) << x;
    }
    EXPECT_EQ(At(clock, 41, 13 + 24), kOn);          // the 1
    EXPECT_EQ(At(clock, 98 + 8, 13 + 27), kOn);      // the first colon's upper dot

    const QImage none = Digits("#", 60, 40);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 60; x += 3)
            ASSERT_EQ(At(none, x, y), kBack);
}

TEST(DigitDrawing, DefaultTextAndRepaintsOnlyOnChange)
{
    CDigistring d;
    d.resize(5 * 49, 83);
    const QImage img = d.grab().toImage();
    EXPECT_EQ(At(img, 24, 7), QColor(0, 255, 0));   // E's top bar, bright green
    EXPECT_EQ(At(img, 0, 0), QColor(0, 0, 0));
    d.SetText("1:05:00");
    const int n = d.GetRepaintRequests();
    d.SetText("1:05:00");
    d.SetColor(QColor(0, 128, 0), QColor(0, 255, 0));
    d.SetBackColor(QColor(0, 0, 0));
    EXPECT_EQ(d.GetRepaintRequests(), n);
    d.SetBackColor(QColor(1, 0, 0));
    EXPECT_EQ(d.GetRepaintRequests(), n + 1);
}

TEST(PlotDrawing, FrameGuideDotsAndTheNewestSegment)
{
    QXPlotModel model;
    CQXPlotCtrl plot(&model);
    plot.resize(300, 135);
    model.SetYRange(0, 100, 1);
    const QColor back(0, 0, 64), scale(192, 192, 255), line(255, 255, 255);
    plot.SetBackColor(back);
    plot.SetScaleColor(scale);
    plot.SetLineColor(line);
    for (double v : {10.0, 20.0, 40.0})
        model.AddSample(v);
    plot.RebuildBackground();
    const QImage img = plot.Render();
    const QXPlotModel::Rect r = model.GetPlotRect();
    EXPECT_EQ(At(img, r.left, r.top), scale);            // frame corner
    EXPECT_EQ(At(img, r.right + 1, r.bottom + 1), scale);
    EXPECT_EQ(At(img, r.left + 4, (r.top + r.bottom) / 2), scale);   // a guide dot
    EXPECT_EQ(At(img, r.left + 2, (r.top + r.bottom) / 2), back);
    EXPECT_EQ(At(img, r.right - 2, model.YOf(40)), line);   // newest point
    EXPECT_EQ(At(img, r.right - 6, model.YOf(20)), line);
    EXPECT_EQ(At(img, r.right - 14, model.YOf(40)), back);  // no older samples
}

TEST(FormDrawing, ControlsSitWhereTheLayoutPutsThem)
{
    CQXDownldInfo form;
    const QSize t = form.DesignedSize();
    for (int w : {2 * t.width(), 2 * t.width() + 1}) {
        form.resize(w, t.height() + 30);
        form.show();
        for (const QXPlacedItem& p : QXDownloadInfoLayout::Layout(w, t.height() + 30, form.GetUnits(), false))
            EXPECT_EQ(form.GetControl(p.id)->geometry(),
                      QRect(p.rect.left, p.rect.top, p.rect.Width(), p.rect.Height()))
                << p.id;
        const bool wide = w > 2 * t.width();
        EXPECT_EQ(form.GetControl(1025)->y() == form.GetControl(1023)->y(), wide);
    }
    QXDownloadStatus s;
    s.mask = QXDS_MASK_COUNTERS;
    s.doneText = "12";
    form.OnDownloadStatus(&s, 1);
    form.Refresh();
    EXPECT_EQ(static_cast<QLabel*>(form.GetControl(1022))->text(), QStringLiteral(" 12"));
}

} // namespace
