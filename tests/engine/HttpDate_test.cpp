// HTTP dates read directly agree with libcurl's reading of every form.
#include "engine/HttpDate.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <ctime>
#include <random>

// Feeds one set of strings to ParseHttpDate and curl_getdate and expects equal results, then
// formats 20000 generated times as text and expects each time back.
TEST(HttpDate, AgreesWithLibcurl) {
    const char* cases[] = {
        "Sun, 06 Nov 1994 08:49:37 GMT", "Thu, 01 Jan 1970 00:00:00 GMT", "Tue, 29 Feb 2000 23:59:59 GMT",
        "Mon, 01 Mar 2100 12:00:00 GMT", "Fri, 31 Dec 2038 23:59:59 GMT", "Wed, 15 Dec 2026 13:05:09 GMT",
        // Other forms and faulty fixed ones go to libcurl.
        "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37 +0100",
        "Sun, 30 Feb 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:49:37 GMT", "Sun, 06 nov 1994 08:49:37 GMT",
        "Xyz, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:60 GMT", "Sun, 6 Nov 1994 08:49:37 GMT",
        "Sun, 06 Nov 1994 08:49:37 GMT ", "", "garbage", "Sun, 0x Nov 1994 08:49:37 GMT",
    };
    // curl_getdate gives -1 for a text it can't read, so a faulty date has to fail in the same
    // way, not just differ from a good one.
    for (const char* c : cases) EXPECT_EQ(ParseHttpDate(c), curl_getdate(c, nullptr)) << c;

    // The fixed seed makes a failing date come up again on the next run.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<long long> when(0, 4102444800LL);  // 1970 to 2100
    for (int i = 0; i < 20000; ++i) {
        const std::time_t t = static_cast<std::time_t>(when(rng));
        std::tm tm{};
        gmtime_r(&t, &tm);
        char text[64];
        std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        ASSERT_EQ(ParseHttpDate(text), t) << text;
    }
}
