#pragma once
// "Theme": the visual theme, the ribbon choice and "Reset Layout". The
// theme is read from the options when loading and applied at OK; the skin
// file fields pass through unchanged.
#include "dialogs/CQXOptPage.h"

#include <array>

class QCheckBox;
class QPushButton;
class QRadioButton;

class CQXOptPage5_New : public CQXOptPage {
    Q_OBJECT
public:
    CQXOptPage5_New(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXOptionsForm& f) override;
    // Applies the chosen theme (and writes it into the form).
    bool Store(QXOptionsForm& f) override;
    // The checked button's (SkinType, SkinStyle).
    std::pair<int, int> GetThemeChoice() const;

private:
    std::array<QRadioButton*, kThemeButtonCount> m_themes{};
    QCheckBox* m_ribbon;
    QPushButton* m_reset;
};
