#pragma once
// The view texts of the active language file (built-in English where it
// has none, or while no language file is in use).
#include "views/QXViewTexts.h"

class QXLanguageViewTexts : public QXViewTexts {
public:
    std::string String(int id, const std::string& english) const override;
    std::string DialogItem(int dialogId, int controlId, const std::string& templateText) const override;
};
