/*
 * Holds NormalizePathLexically and JoinPathLexically to the results of std::filesystem, working on
 * path text alone. A fixed table covers the awkward shapes by hand. Then a generator builds
 * thousands of paths and folder pairs and compares each result with the library's, so an expected
 * value need not be written for them.
 */
#include "offline/LexicalPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

std::string StdNormal(const std::string& p) { return std::filesystem::path(p).lexically_normal().string(); }

TEST(LexicalPath, NormalizesLikeTheStandardLibrary)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {".", "."},
        {"./", "."},
        {"..", ".."},
        {"../", ".."},
        {"../..", "../.."},
        {"../../a", "../../a"},
        {"a/..", "."},
        {"a/../..", ".."},
        {"a/b/..", "a/"},
        {"a/b/../", "a/"},
        {"a/.", "a/"},
        {"a/./b", "a/b"},
        {"a//b///c", "a/b/c"},
        {"a/b/", "a/b/"},
        {"../a/..", ".."},
        {"/", "/"},
        {"//", "//"},
        {"/..", "/"},
        {"/../a", "/a"},
        {"/a/../../b", "/b"},
        {"//a//b/", "/a/b/"},
        {"/dl/site/d1/../d2/./p.html", "/dl/site/d2/p.html"},
        {"/dl/site/d1/../../../up.html", "/up.html"},
        {"/dl/site/d1/.../p.html", "/dl/site/d1/.../p.html"},
        {"/dl/site/d1/.hidden/..", "/dl/site/d1/"},
    };
    for (auto [in, want] : cases) {
        // The wanted text is checked against both sides, so a mistaken table entry fails too. In
        // "/dl/site/d1/../../../up.html" three ".." remove d1, site and dl, which leaves
        // "/up.html".
        EXPECT_EQ(NormalizePathLexically(in), want) << in;
        EXPECT_EQ(StdNormal(in), want) << in;
    }
}

// Paths and joins of every shape from a small alphabet of elements and
// separators, checked against std::filesystem.
TEST(LexicalPath, AgreesWithTheStandardLibraryOnGeneratedPaths)
{
    const char* const names[] = {"a", "b", "..", ".", "", "...", "p.html", ".x"};
    const char* const seps[] = {"", "/", "/", "//"};
    // A fixed seed repeats the same paths on every run.
    std::mt19937 rng(7);
    auto make = [&](int most) {
        std::string s = rng() % 3 == 0 ? "/" : "";
        for (int n = int(rng() % unsigned(most + 1)); n > 0; --n) {
            s += names[rng() % 8];
            // An empty separator fuses neighbours, so "a" and ".." can become the plain name
            // "a..".
            s += seps[rng() % 4];
        }
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string path = make(6);
        ASSERT_EQ(NormalizePathLexically(path), StdNormal(path)) << path;
        const std::string folder = make(3);
        ASSERT_EQ(JoinPathLexically(folder, path), (std::filesystem::path(folder) / path).string())
            << folder << " + " << path;
    }
}

} // namespace
