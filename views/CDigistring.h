#pragma once
// A text drawn as segment characters like a digital clock. Setting the same
// text or colours again repaints nothing; Qt's backing store already paints
// off screen and copies once.
#include "views/QXDigiChars.h"

#include <QColor>
#include <QWidget>

#include <string>
#include <vector>

class QPainter;

class CDigistring : public QWidget {
    Q_OBJECT
public:
    explicit CDigistring(QWidget* parent = nullptr);

    void SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }
    void SetBackColor(const QColor& back);
    void SetColor(const QColor& off, const QColor& on);
    // Repaints requested since creation (tests see that equal values cost none).
    int GetRepaintRequests() const { return m_repaints; }

    // Draws chars centred and in proportion into rect, the background first.
    static void Paint(QPainter& p, const QRect& rect, const std::vector<QXDigiChar>& chars,
                      const QColor& off, const QColor& on, const QColor& back);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Changed();

    std::string m_text = "EMPTY";
    bool m_modified = true;
    std::vector<QXDigiChar> m_chars;
    QColor m_off{0, 128, 0};
    QColor m_on{0, 255, 0};
    QColor m_back{0, 0, 0};
    int m_repaints = 0;
};
