// Field encoding of marked form addresses and the masking of login
// passwords wherever an address is shown or logged.
#include "model/FormEncoding.h"

#include "model/CQXDoc.h"
#include "model/UrlForms.h"
#include "platform/AppServices.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr size_t npos = std::string_view::npos;

} // namespace

std::string& EncodeFormValue(std::string& str) {
    static constexpr std::string_view kSet = " $-_.+!*'(),\n/:";
    std::string out;
    out.reserve(str.size());
    for (char c : str) {
        if (kSet.find(c) == npos) {
            out.push_back(c);
        } else if (c == ' ') {
            out.push_back('+');
        } else if (c == '\n') {
            out += "%0D%0A";
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%X", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    str.swap(out);
    return str;
}

std::string EncodeLoginValue(std::string_view str) {
    std::string out;
    out.reserve(str.size() * 3);
    for (char c : str) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) && u < 128) {
            out.push_back(c);
        } else if (c == ' ') {
            out.push_back('+');
        } else if (c == '\n') {
            out += "%0D%0A";
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        }
    }
    return out;
}

bool IsLoginHostAllowed(const CQXDoc* doc, std::string_view absoluteUrl) {
    if (!doc)
        return false;
    for (const std::string& start : doc->GetSettings().startUrls)
        if (!start.empty() && IsSameOrigin(start, absoluteUrl))
            return true;
    return false;
}

std::string MaskUrlUserPasswords(std::string_view text) {
    std::string out;
    size_t done = 0;
    for (size_t p = text.find("://"); p != npos; p = text.find("://", p + 3)) {
        const size_t from = p + 3;
        size_t end = text.find_first_of("/\\?# \t\r\n\"'<>", from);
        if (end == npos)
            end = text.size();
        const std::string_view authority = text.substr(from, end - from);
        const size_t at = authority.rfind('@');
        const size_t colon = authority.find(':');
        if (at == npos || colon == npos || colon + 1 >= at)
            continue;
        out.append(text.substr(done, from + colon + 1 - done));
        out.append("*****");
        done = from + at;
    }
    out.append(text.substr(done));
    return out;
}

std::string MaskLoginPassword(std::string_view urlIn, std::string_view password) {
    const std::string plain = MaskUrlUserPasswords(urlIn);
    const std::string_view url(plain);
    const size_t marker = url.find(QX_LOGIN_MARKER);
    if (marker == npos)
        return plain;
    const bool maskAll = password.empty() && GetCurrentDoc() == nullptr;
    const std::string secret = EncodeLoginValue(password);
    std::string out(url.substr(0, marker + QX_LOGIN_MARKER.size()));
    std::string_view data = url.substr(marker + QX_LOGIN_MARKER.size());
    for (bool first = true; first || !data.empty(); first = false) {
        const size_t amp = data.find('&');
        const std::string_view pair = data.substr(0, amp);
        data = amp == npos ? std::string_view() : data.substr(amp + 1);
        if (!first)
            out.push_back('&');
        const size_t eq = pair.find('=');
        const std::string_view value = eq == npos ? std::string_view() : pair.substr(eq + 1);
        if (eq != npos && !value.empty() && (maskAll || (!password.empty() && value == secret))) {
            out.append(pair.substr(0, eq + 1));
            out.append("*****");
        } else {
            out.append(pair);
        }
    }
    return out;
}

std::string MaskLoginPasswordsInText(std::string_view textIn, std::string_view password) {
    const std::string plain = MaskUrlUserPasswords(textIn);
    const std::string_view text(plain);
    size_t marker = text.find(QX_LOGIN_MARKER);
    if (marker == npos)
        return plain;
    std::string out;
    size_t done = 0;
    while (marker != npos) {
        size_t end = text.find_first_of(" \t\r\n\"'<>", marker);
        if (end == npos)
            end = text.size();
        out.append(text.substr(done, marker - done));
        const std::string masked = MaskLoginPassword(text.substr(marker, end - marker), password);
        out.append(masked);
        done = end;
        marker = text.find(QX_LOGIN_MARKER, end);
    }
    out.append(text.substr(done));
    return out;
}

std::string MaskLoginPassword(std::string_view url) {
    if (url.find(QX_LOGIN_MARKER) == npos)
        return MaskUrlUserPasswords(url);
    const CQXDoc* doc = GetCurrentDoc();
    if (!doc || doc->GetPassword().empty())
        return MaskLoginPassword(url, std::string_view());
    return MaskLoginPassword(url, doc->GetPassword());
}
