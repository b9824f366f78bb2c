/*
 * Turns an identity number and a version into User-Agent text through one table of printf formats,
 * and recovers both by searching such text for marker words, ignoring case. The version travels as
 * an integer a thousand times the browser's number: 6000 is written as "6.00" and read back as
 * 6000. Decimals the format drops are lost, so identity 3 writes 5125 as "5.1", which reads back
 * as 5100.
 */
#include "model/BrowserIdentity.h"

#include "model/UrlForms.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// The identity is the index, so the order is fixed. Entry 0 takes a string and the other
// conversions a double, which the caller must match. The null entry is the custom identity and
// must never reach snprintf.
const char* const kFormats[QX_BROWSER_ID_COUNT] = {
    "Quarrydex v%s",
    "Anonymous",
    "Mozilla/4.0 (compatible; MSIE %.2f;)",
    "Mozilla/%.1f [en] (Windows; I)",
    "Mozilla/4.0 (Windows;) Opera %.2f [en]",
    nullptr,
    "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_7; en-us) AppleWebKit/533.4 (KHTML, like "
    "Gecko) Version/%.2f Safari/533.4",
    "Mozilla/5.0 (iPhone; U; CPU like Mac OS X; en) AppleWebKit/420+ (KHTML, like Gecko) "
    "Version/3.0 Mobile/1A543a Safari/419.3",
    "Mozilla/5.0 (iPad; U; CPU OS 3_2 like Mac OS X; en-us) AppleWebKit/531.21.10 (KHTML, like "
    "Gecko) Version/4.0.4 Mobile/7B334b Safari/531.21.10",
    "Mozilla/5.0 Gecko/20100101 Firefox/%.2f",
    "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko) Chrome/%.2f Safari/537.36",
};

// Gives the offset of the first match, which the caller adds to the marker length to find the
// version. The casts are needed because tolower is undefined for negative char values.
size_t FindNoCaseAscii(std::string_view text, std::string_view what) {
    if (what.size() > text.size()) return std::string_view::npos;
    for (size_t i = 0; i + what.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < what.size() &&
               std::tolower(static_cast<unsigned char>(text[i + k])) ==
                   std::tolower(static_cast<unsigned char>(what[k])))
            ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

// Decimal number right after the marker, x 1000, cut to an integer; 0 when
// no digits follow.
int VersionAfter(std::string_view text, std::string_view marker) {
    size_t pos = FindNoCaseAscii(text, marker);
    if (pos == std::string_view::npos) return 0;
    pos += marker.size();
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::string num;
    size_t i = pos;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) num += text[i++];
    bool digits = false, dot = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        // A second dot ends the number, so "10.5.1" is read as 10.5 and returns 10500.
        if (std::isdigit(static_cast<unsigned char>(c))) { num += c; digits = true; }
        else if (c == '.' && !dot) { num += c; dot = true; }
        else break;
    }
    if (!digits) return 0;
    double v = std::strtod(num.c_str(), nullptr) * 1000.0;
    // The limits are tested on the double, because converting an out-of-range value to int is
    // undefined.
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

bool BuildUserAgent(int identity, int version, const std::string& custom, std::string& out) {
    if (identity < 0 || identity >= QX_BROWSER_ID_COUNT) return false;
    if (identity == QX_BROWSER_ID_CUSTOM) {
        out = custom;
        return true;
    }
    char buf[512];
    // Identity 0 has a fixed version text and ignores the version argument.
    if (identity == 0)
        std::snprintf(buf, sizeof buf, kFormats[0], "7.0");
    else
        std::snprintf(buf, sizeof buf, kFormats[identity], version / 1000.0);
    out = buf;
    return true;
}

bool BuildUserAgent(int identity, int version, const std::string& custom, char* buffer,
                    size_t size) {
    // Building into a string first keeps the caller's buffer untouched on failure.
    std::string text;
    if (!BuildUserAgent(identity, version, custom, text)) return false;
    SafeStrCopy(buffer, size, text.c_str());
    return true;
}

// The first marker found decides, so the order matters: the Opera and Chrome texts also contain
// "Mozilla/", which is why that general marker is tested last.
void ParseUserAgent(std::string_view text, int& identity, int& version, std::string& custom) {
    auto has = [&](std::string_view m) { return FindNoCaseAscii(text, m) != std::string_view::npos; };
    if (has("Quarrydex")) { identity = 0; return; }
    // The length test makes this a match of the whole text; a longer text that merely starts with
    // the word goes on to the later tests.
    if (text.size() == 9 && FindNoCaseAscii(text, "Anonymous") == 0) { identity = 1; return; }
    if (has("MSIE")) { identity = 2; version = VersionAfter(text, "MSIE"); return; }
    if (has("Opera")) { identity = 4; version = VersionAfter(text, "Opera"); return; }
    if (has("Mozilla/5.0 (Macintosh")) {
        identity = 6;
        // Without "Version/" the version stays as it was.
        if (has("Version/")) version = VersionAfter(text, "Version/");
        return;
    }
    if (has("iPhone")) { identity = 7; return; }
    if (has("iPad")) { identity = 8; return; }
    if (has("Firefox/")) { identity = 9; version = VersionAfter(text, "Firefox/"); return; }
    if (has("Chrome/")) { identity = 10; version = VersionAfter(text, "Chrome/"); return; }
    if (has("Mozilla/")) { identity = 3; version = VersionAfter(text, "Mozilla/"); return; }
    // No marker matched, so the text itself is kept; this is the only branch that writes the
    // custom field.
    identity = QX_BROWSER_ID_CUSTOM;
    custom = std::string(text);
}
