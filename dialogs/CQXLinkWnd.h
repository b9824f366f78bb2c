#pragma once
// A text that is a web link: a hand cursor over it, and a click opens the
// address of its string id in the browser (no id: nothing happens).
#include <QLabel>

class CQXLinkWnd : public QLabel {
    Q_OBJECT
public:
    explicit CQXLinkWnd(const QString& text, QWidget* parent = nullptr);
    void SetUrlStringId(int id) { m_urlStringId = id; }
    int UrlStringId() const { return m_urlStringId; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_urlStringId = 0;
};
