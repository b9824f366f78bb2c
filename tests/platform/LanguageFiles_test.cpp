// Choosing and loading the language: "Language.ini", the list of language
// files, and the built-in texts replaced while a file is in use.
#include "platform/LanguageFiles.h"
#include "platform/AppServices.h"
#include "platform/LngFileBuilder.h"
#include "platform/UiPrompts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// Gives each test its own program folder, options and prompts, so that no real language file or
// setting is used. The members are destroyed in reverse order: the prompts are uninstalled before
// the object they point to goes, and the folder goes last.
class LanguageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir.str());
        QXProgramOptions o;
        // Keeps LoadLanguageFile off the first-start path, which takes its choice from
        // "Language.ini"; the one test that needs it sets the flag itself.
        o.FirstRun = 0;
        options = std::make_unique<QXScopedProgramOptions>(o);
    }
    void TearDown() override
    {
        // Brings back the built-in texts, which would otherwise stay replaced for the next test.
        UnloadLanguageFile();
        SetProgramDir("");
    }
    // Writes a small file that loads: one menu text, one dialog caption and two strings, one of
    // them empty on purpose. The caption holds a single-byte \xE4, so reading it back also tests
    // the conversion to UTF-8.
    void WriteGerman(const std::string& name)
    {
        LngFileBuilder b;
        b.sections[1] = {{128, "", {{-1, "&Datei"}}}};
        b.sections[2] = {{242, "Sprache w\xE4hlen", {}}};
        b.sections[3] = {{0, "", {{65261, "Projekte"}, {55494, ""}}}};
        qxtest::WriteFile(dir.path() / name, b.Build());
    }

    qxtest::TempDir dir;
    std::unique_ptr<QXScopedProgramOptions> options;
    QXScriptedUiPrompts prompts;
    QXScopedUiPrompts scopedPrompts{&prompts};
};

}  // namespace

// The keyword matches in either case, a commented line is passed over, a doubled quote stands for
// one quote, and blanks before the closing quote are dropped. When no line fits, the value stays
// empty.
TEST(LanguageIni, FindsTheLngFileLine)
{
    struct Case { const char* text; bool found; const char* value; };
    const Case cases[] = {
        {"// LngFile \"german.qlg\"\nLngFile \"french.qlg\"\n", true, "french.qlg"},
        {"  lngfile   \"My \"\"best\"\" one.qlg  \"\r\n", true, "My \"best\" one.qlg"},
        {"Other \"x.qlg\"\n\nLngFile no quotes\n", false, ""},
        {"LngFile=\"a.qlg\"\n", false, ""},   // the first word is "LngFile=..."
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::string value;
        EXPECT_EQ(ParseLanguageIni(in, value), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// English comes first with an empty file name. The rest are ordered by their bytes, so
// "GERMAN.qlg" precedes "french.qlg". A shown name loses only its last extension and gets one
// capital: "pt.br.QLG" becomes "Pt.br".
TEST_F(LanguageFiles, ListsEnglishThenTheFilesFound)
{
    WriteGerman("GERMAN.qlg");
    WriteGerman("french.qlg");
    WriteGerman("pt.br.QLG");
    qxtest::WriteFile(dir.path() / "notes.txt", "x");
    // A folder with the right extension must not be listed as a language.
    std::filesystem::create_directory(dir.path() / "folder.qlg");
    const QXLanguageList list = ListLanguageFiles();
    EXPECT_EQ(list.names, (std::vector<std::string>{"English", "German", "French", "Pt.br"}));
    EXPECT_EQ(list.files, (std::vector<std::string>{"", "GERMAN.qlg", "french.qlg", "pt.br.QLG"}));
    // The name is compared without regard to case. A flag of 0 or an unknown file gives entry 0,
    // which is English.
    EXPECT_EQ(FindLanguageEntry(list, 1, "german.QLG"), 1);
    EXPECT_EQ(FindLanguageEntry(list, 0, "german.qlg"), 0);
    EXPECT_EQ(FindLanguageEntry(list, 1, "gone.qlg"), 0);
    EXPECT_EQ(ListLanguageFiles(dir.str() + "/none").names, std::vector<std::string>{"English"});
}

TEST_F(LanguageFiles, FileStringsReplaceBuiltInTextsWhileInUse)
{
    WriteGerman("german.qlg");
    SetOptUseLngFile(1);
    SetOptLngFile("german.qlg");
    ASSERT_TRUE(LoadLanguageFile());
    EXPECT_EQ(LoadUiString(65261), "Projekte");
    EXPECT_EQ(LoadUiString(55494), "");              // an empty text counts as found
    EXPECT_EQ(LoadUiString(55498), "Log File");      // not in the file: built-in
    std::string t;
    EXPECT_TRUE(GetLanguageFile().GetDialogCaption(242, t));
    // The byte \xE4 has become the two UTF-8 bytes C3 A4.
    EXPECT_EQ(t, "Sprache w\xC3\xA4hlen");

    SetOptUseLngFile(0);
    SetOptLngFile("");
    // Going back to English is a success and not a failed load: it returns true, closes the file
    // and shows no message.
    ASSERT_TRUE(LoadLanguageFile());
    EXPECT_EQ(LoadUiString(65261), "Projects");
    EXPECT_FALSE(GetLanguageFile().IsOpen());
    EXPECT_TRUE(prompts.MessageBoxTexts().empty());
}

TEST_F(LanguageFiles, MissingOrDamagedFileFallsBackToEnglishWithAMessage)
{
    SetOptUseLngFile(1);
    SetOptLngFile("gone.qlg");
    EXPECT_FALSE(LoadLanguageFile());
    ASSERT_EQ(prompts.MessageBoxTexts().size(), 1u);
    EXPECT_EQ(prompts.MessageBoxTexts()[0], "Cannot open the file '" + dir.str() + "/gone.qlg'.");

    LngFileBuilder b;
    b.sections[1] = {{128, "", {{-1, "&Datei"}}}};
    b.sections[3] = {{0, "", {{65261, "Projekte"}}}};
    qxtest::WriteFile(dir.path() / "broken.qlg", b.Build());   // no dialogs section
    SetOptLngFile("broken.qlg");
    EXPECT_FALSE(LoadLanguageFile());
    ASSERT_EQ(prompts.MessageBoxTexts().size(), 2u);
    EXPECT_NE(prompts.MessageBoxTexts()[1].find("is damaged; the program uses English"), std::string::npos);
    // The strings in the damaged file could be read, but none may remain in use once the file as a
    // whole is refused.
    EXPECT_EQ(LoadUiString(65261), "Projects");
    EXPECT_FALSE(GetLanguageFile().IsOpen());
    // The failed load leaves the user's choice as it was; only the texts fall back.
    EXPECT_EQ(GetOptUseLngFile(), 1);
}

TEST_F(LanguageFiles, FirstStartTakesTheFileLanguageIniNames)
{
    WriteGerman("french.qlg");
    qxtest::WriteFile(dir.path() / "Language.ini", "// LngFile \"german.qlg\"\nLngFile \"french.qlg\"\n");
    SetOptFirstRun(1);
    ASSERT_TRUE(LoadLanguageFile());
    EXPECT_EQ(GetOptUseLngFile(), 1);
    EXPECT_EQ(GetOptLngFile(), "french.qlg");
    EXPECT_EQ(LoadUiString(65261), "Projekte");

    // With the ini file gone and the choice cleared, loading still succeeds and stays with
    // English.
    std::filesystem::remove(dir.path() / "Language.ini");
    SetOptUseLngFile(0);
    SetOptLngFile("");
    ASSERT_TRUE(LoadLanguageFile());
    EXPECT_EQ(GetOptUseLngFile(), 0);
    EXPECT_FALSE(GetLanguageFile().IsOpen());
}

TEST_F(LanguageFiles, ErrorMessagesNeverUseATextAsAFormat)
{
    InstallLanguageString(55495, "%n%x '%s' %s %d");
    ShowErrorMessageArg(55495, "a%sb");
    ShowErrorMessage(65072);
    // Only the first %s of the text is replaced. The %s inside the argument is not expanded again,
    // and the other % signs come out as they are.
    EXPECT_EQ(prompts.MessageBoxTexts(), (std::vector<std::string>{"%n%x 'a%sb' %s %d", "The disk is full !"}));
    EXPECT_EQ(GetUiString(-424242), "");
}
