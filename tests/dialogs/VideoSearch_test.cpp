// The wizard's video search without widgets: its states, the texts and
// buttons of each, the streams offered and the choice stored.
#include "dialogs/QXVideoSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Relative sources are resolved against this address, so it must be a full web address.
const char* const kPageUrl = "http://site.example/watch/page.html";

// One event fed to the search; html is used by Load alone.
struct Step { enum Kind { Start, Load, TimeOut } kind; std::string html; };

} // namespace

TEST(VideoSearch, StatesTextsAndButtons)
{
    // One relative and one absolute source: both are offered, and each is listed by its file name,
    // so the second shows as "b.webm".
    const std::string tags = R"(<video><source src="a.mp4"><source src="https://cdn.example/b.webm" type="video/webm"></video>)";
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QXVideoSearch::State state;
        int buttons;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"searching", {{Step::Start, ""}}, QXVideoSearch::Searching, 1, {}},
        {"found", {{Step::Start, ""}, {Step::Load, tags}}, QXVideoSearch::Found, 5, {"a.mp4", "b.webm"}},
        {"not found", {{Step::Start, ""}, {Step::Load, "<p>no clip</p>"}}, QXVideoSearch::NotFound, 1, {}},
        {"never loads", {{Step::Start, ""}, {Step::TimeOut, ""}}, QXVideoSearch::NotFound, 1, {}},
        // A time-out after the page was found changes nothing; a later load searches again.
        {"late time-out", {{Step::Start, ""}, {Step::Load, tags}, {Step::TimeOut, ""}}, QXVideoSearch::Found, 5,
         {"a.mp4", "b.webm"}},
        {"second load", {{Step::Start, ""}, {Step::Load, tags}, {Step::Load, "<p/>"}}, QXVideoSearch::NotFound, 1, {}},
        {"after time-out", {{Step::Start, ""}, {Step::TimeOut, ""}, {Step::Load, tags}}, QXVideoSearch::Found, 5,
         {"a.mp4", "b.webm"}},
        {"again", {{Step::Start, ""}, {Step::Load, tags}, {Step::Start, ""}}, QXVideoSearch::Searching, 1, {}},
        // Only web streams are offered.
        {"no web stream",
         {{Step::Start, ""}, {Step::Load, R"(<video src="blob:https://x/1"></video><video src="file:///etc/passwd"></video>)"}},
         QXVideoSearch::NotFound, 1, {}},
    };
    for (const Case& c : cases) {
        // Each case replays its steps on a new search, so nothing found in one case can reach the
        // next.
        QXVideoSearch search;
        for (const Step& s : c.steps) {
            if (s.kind == Step::Start)
                search.Start();
            else if (s.kind == Step::Load)
                search.PageLoaded(s.html, kPageUrl);
            else
                search.TimedOut();
        }
        EXPECT_EQ(search.GetState(), c.state) << c.name;
        EXPECT_EQ(search.Buttons(), c.buttons) << c.name;
        EXPECT_EQ(search.Lines(), c.lines) << c.name;
        // The kind matters only once something is found: 1497 then belongs to kind 1 and 1498 to
        // kind 2. The other ids follow the state alone, and 1494 shows in all of them.
        for (int kind : {1, 2}) {
            EXPECT_EQ(search.Shows(1495, kind), c.state == QXVideoSearch::Searching) << c.name;
            EXPECT_EQ(search.Shows(1496, kind), c.state == QXVideoSearch::NotFound) << c.name;
            EXPECT_EQ(search.Shows(1497, kind), c.state == QXVideoSearch::Found && kind == 1) << c.name;
            EXPECT_EQ(search.Shows(1498, kind), c.state == QXVideoSearch::Found && kind == 2) << c.name;
            EXPECT_EQ(search.Shows(1499, kind), c.state == QXVideoSearch::Found) << c.name;
            EXPECT_TRUE(search.Shows(1494, kind)) << c.name;
        }
    }
}

TEST(VideoSearch, PlayerDataWinsOverVideoTagsAndTheChoiceIsStored)
{
    // A raw string, so the backslashes reach the parser as they stand in a quoted script string.
    // The search has to undo both \" and \/ to get a usable address.
    const std::string stream =
        R"({\"url\":\"https:\/\/r.googlevideo.com\/videoplayback?id=1\",\"mimeType\":\"video\/mp4\",\"width\":\"320\",\"height\":\"240\"},)";
    QXVideoSearch search;
    search.Start();
    search.PageLoaded("<title>Trip</title><script>var d=\"" + stream + "\";</script><video src=\"tag.mp4\"></video>",
                      kPageUrl);
    ASSERT_EQ(search.GetState(), QXVideoSearch::Found);
    // One line only: tag.mp4 is on the page too, but is not offered beside player data. Codec
    // stays empty because the type names none.
    EXPECT_EQ(search.Lines(), (std::vector<std::string>{"Size:320x240 Type:video/mp4 Codec:"}));
    // Markers that show whether a refused choice wrote to its outputs.
    std::string url = "kept", title = "kept";
    // There is one stream, so index 0 is the only valid choice; 1 is just past the end.
    EXPECT_FALSE(search.Choose(1, url, title));
    EXPECT_FALSE(search.Choose(-1, url, title));
    EXPECT_EQ(url, "kept");
    ASSERT_TRUE(search.Choose(0, url, title));
    EXPECT_EQ(url, "https://r.googlevideo.com/videoplayback?id=1");
    // The name joins the page title "Trip" with an extension that fits the type video/mp4.
    EXPECT_EQ(title, "Trip.mp4");
}
