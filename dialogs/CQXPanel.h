#pragma once
// The caption band of the settings dialogs: the page name large and bold at
// the left, an optional text at the right, on a coloured band.
#include <QColor>
#include <QFont>
#include <QWidget>

class CQXPanel : public QWidget {
    Q_OBJECT
public:
    explicit CQXPanel(QWidget* parent = nullptr);
    // The caption band of a settings dialog (control 1123) in the
    // dialog's font and highlight colours.
    static CQXPanel* MakeCaption(QWidget* dialog);

    // Right font = font; left font = font in bold, its size times 4/3.
    void CreateFonts(const QFont& font);
    void SetColors(const QColor& background, const QColor& text);
    void SetTexts(const QString& left, const QString& right);
    QString LeftText() const { return m_left; }
    QFont LeftFont() const { return m_leftFont; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_left, m_right;
    QFont m_leftFont, m_rightFont;
    QColor m_background, m_text;
};
