/*
 * Keeps a bounded list of samples and maps them to pixels of a plot area. SetSize and SetYRange
 * each recompute the pixels per unit and the left edge, so they may be called in either order.
 * AddSample adjusts the range through SetYRange, and LineSegments reads the result.
 */
#include "views/QXPlotModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void QXPlotModel::SetSize(int width, int height)
{
    m_client = Rect{0, 0, width, height};
    m_plot = Rect{20, 10, width - 10, height - 25};
    // For a height of 200 the bottom is 175 and the plot 165 high; a range of 100 then gives 1.65
    // pixels a unit.
    m_plotHeight = m_plot.bottom - 10;
    m_pixelsPerUnit = m_range != 0 ? m_plotHeight / m_range : 0;
    PlaceLeftEdge();
}

void QXPlotModel::PlaceLeftEdge()
{
    // Room for the longer limit text, a digit's width a character.
    auto digitsOf = [](double v) {
        // Zero is taken out first because log10 has no finite value for it.
        return v == 0 ? 0 : std::abs(static_cast<int>(std::log10(std::fabs(v))));
    };
    // For limits 0 and 100 with one decimal this is 2 + 3, then 2 more for the point and decimal:
    // 7 characters, or 42 pixels at a width of 6.
    int chars = std::max(digitsOf(m_upper), digitsOf(m_lower)) + 3;
    if (m_decimals > 0)
        chars += m_decimals + 1;
    m_plot.left = m_client.left + m_charWidth * chars;
}

void QXPlotModel::SetCharWidth(int pixels)
{
    m_charWidth = std::max(1, pixels);
    PlaceLeftEdge();
}

int QXPlotModel::YOf(double value) const
{
    return m_plot.bottom - static_cast<int>((value - m_lower) * m_pixelsPerUnit);
}

std::string QXPlotModel::LimitText(double value) const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", m_decimals, value);
    return buf;
}

void QXPlotModel::SetYRange(double lower, double upper, int decimals)
{
    m_lower = lower;
    m_upper = upper;
    m_decimals = decimals;
    m_range = upper - lower;
    m_pixelsPerUnit = m_range != 0 ? m_plotHeight / m_range : 0;
    PlaceLeftEdge();
}

void QXPlotModel::Clear()
{
    m_samples.clear();
}

double QXPlotModel::AddSample(double value)
{
    if (static_cast<int>(m_samples.size()) >= kMaxSamples)
        m_samples.pop_front();
    m_samples.push_back(value);
    const auto [lo, hi] = std::minmax_element(m_samples.begin(), m_samples.end());
    const double min = *lo;
    const double max = *hi;
    // The largest sample is meant to stand at 80% of the upper limit, so the scale also shrinks
    // once a peak has left the list. A peak of 100 over a lower limit of 0 gives 125.
    const bool rescale = m_lower > min || max != 0.8 * m_upper;
    const double old = m_current;
    m_current = value;
    if (rescale) {
        const double lower = std::min(m_lower, min);
        double upper = min < m_lower ? value : static_cast<int>(max / 0.8 + 0.5);
        // With nothing but zeros both limits would be 0 and the range empty; this makes it 0 to 1.
        if (upper == lower)
            upper += 1;
        SetYRange(lower, upper, m_decimals);
    }
    return old;
}

std::vector<QXPlotModel::Segment> QXPlotModel::LineSegments() const
{
    std::vector<Segment> out;
    const int n = static_cast<int>(m_samples.size());
    for (int k = 1; k < n; ++k) {
        // With the right edge at 290 and a shift of 4, the newest segment runs from 284 to 288 and
        // the next from 280 to 284.
        const int x = m_plot.right - m_shift * k - 2;
        if (x < m_plot.left)
            break;
        out.push_back(Segment{x, YOf(m_samples[static_cast<size_t>(n - 1 - k)]), x + m_shift,
                              YOf(m_samples[static_cast<size_t>(n - k)])});
    }
    return out;
}
