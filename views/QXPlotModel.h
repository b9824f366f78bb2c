#pragma once
// The speed plot without a window: the last 300 samples, the self-adjusting
// vertical scale and the geometry of the plot area for a client size. The
// control draws from it.
#include <deque>
#include <string>
#include <vector>

class QXPlotModel {
public:
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    struct Segment {
        int x1, y1, x2, y2;
    };
    static constexpr int kMaxSamples = 300;

    // Client size in pixels: places the plot area.
    void SetSize(int width, int height);
    // Returns the previous current value; rescales when the samples need it.
    double AddSample(double value);
    void Clear();
    void SetYRange(double lower, double upper, int decimals);
    // Width of a digit of the limit texts' font (6 pixels until set).
    void SetCharWidth(int pixels);

    double GetLower() const { return m_lower; }
    double GetUpper() const { return m_upper; }
    int GetDecimals() const { return m_decimals; }
    int GetShift() const { return m_shift; }
    const std::deque<double>& GetSamples() const { return m_samples; }
    const Rect& GetClientRect() const { return m_client; }
    const Rect& GetPlotRect() const { return m_plot; }
    int GetPlotHeight() const { return m_plotHeight; }
    // Pixel row of a value.
    int YOf(double value) const;
    // The limit texts ("%.*f" with the decimals).
    std::string LimitText(double value) const;
    // The line, newest segment first, as far as it fits left of the plot's
    // right edge.
    std::vector<Segment> LineSegments() const;

private:
    void PlaceLeftEdge();

    int m_charWidth = 6;
    int m_shift = 4;
    int m_decimals = 3;
    double m_current = 0;
    double m_lower = -10.0;
    double m_upper = 10.0;
    double m_range = 20.0;
    double m_pixelsPerUnit = 0;
    int m_plotHeight = 0;
    Rect m_client;
    Rect m_plot;
    std::deque<double> m_samples;
};
