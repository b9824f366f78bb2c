#pragma once
// Where the buttons of the settings dialogs' navigation list go and how it
// scrolls, without windows: the first visible button is at the top, those
// above it are collapsed, a button counts as shown only when it fits whole.
#include <functional>
#include <vector>

class QXButListLayout {
public:
    struct Place {
        int x = 0, y = 0, width = 0, height = 0;   // 0 x 0 at 0,0: collapsed
    };
    struct Scroll {
        int min = 0, max = 0, page = 0, pos = 0;
    };
    enum Request { LineUp, LineDown, PageUp, PageDown, ThumbPosition, Other };

    // Client rectangle (right and bottom outside it), button size, text
    // height of the list's font.
    void SetGeometry(int left, int top, int right, int bottom);
    void SetButtonSize(int width, int height) { m_bw = width; m_bh = height; }
    void SetTextHeight(int h) { m_textHeight = h; }
    void SetCount(int count) { m_count = count; }
    // Height of a button's caption in the list's font (pull-back room).
    void SetCaptionHeight(std::function<int(int index)> f) { m_captionHeight = std::move(f); }

    void Recalc(bool pullBack);
    // Acts on a scroll request; true when the first visible index changed
    // (the layout is then recalculated without pull-back).
    bool OnScroll(Request request, int position = 0);

    int GetFirstVisible() const { return m_first; }
    int GetLastVisible() const { return m_last; }
    int GetPage() const { return m_page; }
    const Scroll& GetScroll() const { return m_scroll; }
    const std::vector<Place>& GetPlaces() const { return m_places; }

private:
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    int m_bw = 20, m_bh = 20;
    int m_textHeight = 0;
    int m_count = 0;
    int m_first = 0, m_last = 0, m_page = 0;
    Scroll m_scroll;
    std::vector<Place> m_places;
    std::function<int(int)> m_captionHeight;
};
