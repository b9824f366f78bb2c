#pragma once
// The texts of a view by string id and by dialog control, as a language
// file gives them. The default answers the built-in English texts.
#include <string>

class QXViewTexts {
public:
    virtual ~QXViewTexts() = default;
    // The string of an id; english when the language has none.
    virtual std::string String(int id, const std::string& english) const
    {
        (void)id;
        return english;
    }
    // The text of a dialog's control; templateText when the language has none.
    virtual std::string DialogItem(int dialogId, int controlId, const std::string& templateText) const
    {
        (void)dialogId;
        (void)controlId;
        return templateText;
    }
};
