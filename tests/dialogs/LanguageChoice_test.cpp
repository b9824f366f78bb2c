// The language dialog's logic: entries, selection, the choice, and the
// address a language file may replace.
#include "dialogs/QXLanguageChoice.h"
#include "platform/AppServices.h"

#include <gtest/gtest.h>

namespace {

// The two lists run in parallel: the name at each index belongs to the file at the same index.
// Index 0 is the built-in English with an empty file name. The names are out of order and one file
// is in capitals, so sorting and matching without case both get exercised.
QXLanguageList ThreeFiles()
{
    return {{"English", "German", "Czech", "Zulu"}, {"", "GERMAN.qlg", "czech.qlg", "zulu.qlg"}};
}

std::vector<std::string> Names(const QXLanguageChoice& c)
{
    std::vector<std::string> names;
    for (const auto& e : c.Entries())
        names.push_back(e.name);
    return names;
}

}  // namespace

TEST(LanguageChoice, SortedEntriesAndTheSelectionTheOptionsName)
{
    struct Case { int use; const char* file; const char* selected; };
    const Case cases[] = {
        {1, "german.qlg", "German"},   // letter case does not matter
        {0, "german.qlg", "English"},  // the file is off
        {1, "", "English"},
        {1, "gone.qlg", "English"},
    };
    for (const Case& c : cases) {
        QXLanguageChoice choice;
        choice.Fill(ThreeFiles(), c.use, c.file);
        EXPECT_EQ(Names(choice), (std::vector<std::string>{"Czech", "English", "German", "Zulu"}));
        // Selected() counts in the sorted entries, not in the lists passed to Fill. For the first
        // case German moves from index 1 in the input to index 2 here.
        EXPECT_EQ(choice.Entries()[static_cast<std::size_t>(choice.Selected())].name, c.selected) << c.file;
    }
    QXLanguageChoice only;
    // A file that is named but not listed falls back to the built-in entry, even when it is the
    // sole entry.
    only.Fill({{"English"}, {""}}, 1, "german.qlg");
    EXPECT_EQ(only.Selected(), 0);
}

TEST(LanguageChoice, ChoiceGivesTheOptions)
{
    QXLanguageChoice choice;
    choice.Fill(ThreeFiles(), 0, "");
    int use = 0;
    std::string file;
    // Index 2 in sorted order is German, and the file name comes back as the list spelled it.
    choice.Choose(2, use, file);
    EXPECT_EQ(use, 1);
    EXPECT_EQ(file, "GERMAN.qlg");
    // Index 1 is the built-in English, whose empty file name turns the option off.
    choice.Choose(1, use, file);
    EXPECT_EQ(use, 0);
    EXPECT_EQ(file, "");
    // Setting use to 1 first shows that an index of -1 writes 0 rather than leaving the value
    // alone.
    use = 1;
    choice.Choose(-1, use, file);
    EXPECT_EQ(use, 0);
}

TEST(LanguageChoice, OnlyWebAddressesReplaceTheMoreLanguagesLink)
{
    EXPECT_TRUE(QXLanguageChoice::MoreLanguagesAddress().startsWith("https://"));
    const struct { const char* text; bool kept; } cases[] = {
        {"https://lang.example/more", true},
        {"http://lang.example/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https:///no-host", false},
        {"/usr/bin/xterm", false},
    };
    for (const auto& c : cases) {
        InstallLanguageString(65204, c.text);
        // A refused text gives an empty address; the built-in one is not used in its place.
        EXPECT_EQ(!QXLanguageChoice::MoreLanguagesAddress().isEmpty(), c.kept) << c.text;
    }
    // Installed strings outlast the test body, so they are cleared for the tests that follow.
    ClearLanguageStrings();
}
