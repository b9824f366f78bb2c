#pragma once
// The Download Info form's designed rectangles (its template, in dialog
// units) and where each control goes for a client size: a pure function, so
// the narrow and wide arrangements are tested without widgets.
#include <vector>

struct QXRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const QXRect&) const = default;
};

enum class QXTemplateKind { Frame, Label, RightLabel, Value, Clock, List, Slider, Box };

struct QXTemplateItem {
    int id;
    QXTemplateKind kind;
    const char* text;
    QXRect rect;   // dialog units
};

struct QXPlacedItem {
    int id;
    QXRect rect;   // pixels
};

class QXDownloadInfoLayout {
public:
    // The controls in template order, and the template's own size.
    static const std::vector<QXTemplateItem>& TemplateItems();
    static const QXTemplateItem* FindItem(int id);
    static QXRect TemplateRect() { return {0, 0, 227, 256}; }
    // The least the form takes: the template with the list at three rows.
    static QXRect MinimumRect() { return {0, 0, 227, 256 - kListShrink}; }
    static constexpr int kListShrink = 36;   // dialog units the list may give up

    // Dialog units of the form's font: baseX is the average character
    // width, baseY the character height, in pixels.
    struct Units {
        int baseX = 6;
        int baseY = 13;
        QXRect ToPixels(const QXRect& dlu) const;
    };

    // Every control's rectangle for a client of width x height pixels; a
    // client lower than the template takes height from the list, down to
    // the minimum. With the ribbon the slider and its labels get an empty
    // rectangle.
    static std::vector<QXPlacedItem> Layout(int width, int height, const Units& units, bool ribbon);
    // The wide arrangement: more than twice the template's width.
    static bool IsWide(int width, int height, const Units& units);
};
