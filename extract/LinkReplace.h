#pragma once
// Replacement of one link's text where it stands as a whole link, and the
// joining of lines that break inside a tag.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Replaces each properly delimited occurrence of oldText in text by newText.
// When none is found, line feeds are removed and the search made once more;
// the text keeps them removed only when that second search finds one.
// False only for an empty oldText.
bool ReplaceLinkInTag(std::string& text, std::string_view oldText, std::string_view newText,
                      bool acceptAfterEquals);

// Replaces each properly delimited occurrence of oldText in a whole file's
// text, nothing else; true when one was replaced.
bool ReplaceLinkInText(std::string& text, std::string_view oldText, std::string_view newText);

// Replaces several links in a whole file's text, as ReplaceLinkInText called
// for each pair in turn would; true when one was replaced. One pass over the
// text for each run of pairs that cannot touch one another's text, one for
// each pair with a character that may border a link.
bool ReplaceLinksInText(std::string& text,
                        const std::vector<std::pair<std::string_view, std::string_view>>& pairs);

// Joins lines of script or style text that break inside a tag of the tag
// table: such a carriage return becomes a blank, any other is removed.
void JoinLinesInsideTags(std::string& buffer);
