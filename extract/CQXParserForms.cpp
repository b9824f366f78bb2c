// Forms: the action as a link, one link per option of the first drop-down
// list, and login links filled with the project's login.
#include "extract/AttributeValues.h"
#include "extract/CQXParser.h"
#include "model/FormEncoding.h"
#include "model/StringSearch.h"
#include "extract/TextFinder.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/UrlForms.h"
#include "platform/AppServices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr size_t npos = std::string_view::npos;
// Limit in bytes for an input's name, type and value; ReadInput shortens longer text through Cut
// instead of refusing the input.
constexpr size_t kMaxFieldText = 127;
// Inputs read for one login form; a form with more is cut there, which
// bounds the work of forms with a password field per input.
constexpr size_t kMaxLoginInputs = 256;


// The attribute reader of the tag handlers: quoted or unquoted, with the
// parenthesis rule. valueEnd gets the offset after the value.
bool ReadAttributeValue(std::string_view t, size_t pos, std::string& value, size_t& valueEnd) {
    while (pos < t.size() && IsBlank(t[pos]))
        ++pos;
    if (pos >= t.size() || t[pos] == '\0')
        return false;
    size_t start = 0, close = 0, quoteLen = 0;
    if (FindQuotedSpan(t, pos, start, close, quoteLen)) {
        value.assign(t.substr(start, close - start));
        valueEnd = close + quoteLen;
    } else if (t[pos] == '"' || t[pos] == '\'' || StartsWithNoCase(t.substr(pos), "&quot;")) {
        // An opening quote that FindQuotedSpan could not pair has no known end, so the read fails
        // rather than taking the rest of the tag as the value.
        return false;
    } else {
        size_t e = pos;
        while (e < t.size() && t[e] != '\0' && !IsBlank(t[e]) && t[e] != '>' && t[e] != '\'' && t[e] != '"')
            ++e;
        value.assign(t.substr(pos, e - pos));
        valueEnd = e;
    }
    ApplyParenthesisRule(value);
    return true;
}

// Value of the attribute named upperName (first occurrence) whose "=" is
// found by the blank rule (or, without it, as the first "=" after it).
bool FindFormValue(std::string_view t, size_t nameAt, size_t nameLen, bool blankRule, std::string& value) {
    const size_t eq = t.find('=', nameAt + nameLen);
    // With blankRule, the word counts as the attribute only if nothing but blanks stands before
    // the "=", so a METHOD or ACTION that is part of other text is refused.
    if (eq == npos || (blankRule && !IsBlankBetween(t, nameAt + nameLen, eq)))
        return false;
    size_t cur = eq + 1, end = 0;
    if (!GetFormValueSpan(t, cur, end))
        return false;
    value.assign(t.substr(cur, end - cur));
    return true;
}

std::string Cut(std::string s) {
    if (s.size() > kMaxFieldText)
        s.resize(kMaxFieldText);
    return s;
}

// Tells which inputs go into the login data. An input without a TYPE passes, since HTML treats it
// as a text field; types outside the list, such as submit or file, are left out.
bool IsLoginDataType(const std::string& type) {
    if (type.empty())
        return true;
    for (const char* t : {"checkbox", "hidden", "password", "radio", "text"})
        if (EqualsNoCase(type, t))
            return true;
    return false;
}

// Reads the next INPUT from pos with searches shared across the inputs of
// one form, so that a form of many inputs without some attribute is still
// read in one pass.
bool ReadInput(std::string_view t, size_t pos, TextFinder<4>& find, QXLoginField& field, size_t& gtOut) {
    const size_t in = find.Find(0, "<INPUT", pos);
    if (in == npos)
        return false;
    const size_t gt = t.find('>', in);
    if (gt == npos)
        return false;
    gtOut = gt;
    auto read = [&](size_t id, std::string_view word) {
        // The search may run on into a later input, so a match beyond this tag's '>' counts as
        // absent. In "<INPUT NAME=a><INPUT VALUE=b>" the first input gets an empty value, not "b".
        const size_t w = find.Find(id, word, in + 6);
        if (w == npos || w > gt)
            return std::string();
        const size_t eq = t.find('=', w + word.size());
        if (eq == npos || eq > gt)
            return std::string();
        size_t cur = eq + 1, end = 0;
        if (!GetFormValueSpan(t, cur, end) || end > gt)
            return std::string();
        return Cut(std::string(t.substr(cur, end - cur)));
    };
    field.name = read(1, "NAME");
    field.type = read(2, "TYPE");
    field.value = read(3, "VALUE");
    return true;
}

} // namespace

// Finds the value that starts at cursor, the offset after the "=". On success cursor and end bound
// the text without its quotes, end exclusive; on failure both keep what they held. An empty
// unquoted value, as in "VALUE=>", succeeds with cursor equal to end.
bool GetFormValueSpan(std::string_view t, size_t& cursor, size_t& end) {
    size_t p = cursor;
    while (p < t.size() && IsBlank(t[p]))
        ++p;
    if (p >= t.size() || t[p] == '\0')
        return false;
    size_t start = 0, close = 0, quoteLen = 0;
    if (FindQuotedSpan(t, p, start, close, quoteLen)) {
        cursor = start;
        end = close;
        return true;
    }
    if (t[p] == '"' || t[p] == '\'' || StartsWithNoCase(t.substr(p), "&quot;"))
        return false;
    size_t e = p;
    while (e < t.size() && t[e] != '\0' && !IsBlank(t[e]) && t[e] != '>')
        ++e;
    cursor = p;
    // Quotes do not end an unquoted value here, so one left at its end is dropped: abc" gives abc.
    end = (e > p && t[e - 1] == '"') ? e - 1 : e;
    return true;
}

// Reads the first INPUT of text. The field is cleared first, so a failed read leaves it empty;
// endOut is set to the offset of the tag's '>' on success alone.
bool CQXParser::ReadFormInput(std::string_view text, QXLoginField& field, size_t& endOut) {
    TextFinder<4> find(text);
    field = QXLoginField{};
    return ReadInput(text, 0, find, field, endOut);
}

// Adds one login link for each password input, with the user name in the neighbouring field and
// the other accepted fields as the page fills them. Returns 1 when at least one link was added,
// else 0.
int CQXParser::BuildFormLogin(const char* text, const std::string& action, QXLinkList& links,
                              std::string_view pageUrl) {
    CQXDoc* doc = GetCurrentDoc();
    if (!doc || !text)
        return 0;
    // The project's login goes only to the hosts of the start addresses.
    std::string absolute;
    // The absolute address serves the host check alone; the links below are built from action as
    // it was passed in.
    doc->MakeAbsoluteUrl(action, absolute, CQXDoc::GetUrlFolder(pageUrl), pageUrl);
    if (!IsLoginHostAllowed(doc, absolute))
        return 0;
    const std::string_view t(text);
    TextFinder<4> find(t);
    std::vector<QXLoginField> inputs;
    size_t pos = 0;
    while (inputs.size() < kMaxLoginInputs) {
        QXLoginField f;
        size_t gt = 0;
        // The list ends at the first input without a name, so the inputs after it are not part of
        // the data.
        if (!ReadInput(t, pos, find, f, gt) || f.name.empty())
            break;
        inputs.push_back(std::move(f));
        pos = gt;
    }
    const std::string user = EncodeLoginValue(doc->GetUserId());
    const std::string password = EncodeLoginValue(doc->GetPassword());
    int built = 0;
    // At least two inputs are needed, which also keeps userField below in range when the password
    // comes first.
    for (size_t i = 0; i < inputs.size() && inputs.size() > 1; ++i) {
        if (!EqualsNoCase(inputs[i].type, "password"))
            continue;
        // The user name goes to the input just before the password, or just after it when the
        // password is first: with the password at index 2 it is input 1, with the password at 0 it
        // is input 1 too.
        const size_t userField = i == 0 ? 1 : i - 1;
        std::string data;
        for (size_t j = 0; j < inputs.size(); ++j) {
            if (!IsLoginDataType(inputs[j].type))
                continue;
            if (!data.empty())
                data.push_back('&');
            // EncodeFormValue changes its argument, so it gets a copy; the inputs are read again
            // for the next password field.
            std::string name = inputs[j].name;
            data += EncodeFormValue(name);
            data.push_back('=');
            if (j == userField) {
                data += user;
            } else if (j == i) {
                data += password;
            } else {
                std::string value = inputs[j].value;
                data += EncodeFormValue(value);
            }
        }
        // A marker inside the page's own field data would move the cut.
        for (size_t q = data.find("?qx"); q != std::string::npos; q = data.find("?qx", q))
            data.replace(q, 1, "%3F");
        // AddTagLinks looks for this marker and repeats the host check on the address the link
        // resolves to.
        links.push_back(action + std::string(QX_LOGIN_MARKER) + data);
        ++built;
    }
    return built ? 1 : 0;
}

// Takes the form's text with its inputs and lists, not just the opening tag. end moves to the
// offset after the ACTION value and stays as it was when no such value is read.
int CQXParser::ParseFormTag(char* text, int& end, QXLinkList& links, CQXDocNode* node) {
    CQXDoc* doc = GetCurrentDoc();
    if (!doc || !text)
        return 0;
    const std::string_view t(text);
    // Each search word has an id of its own, 0 to 7, because the finder shares its searches
    // between calls; a new word needs a new id and room for it.
    TextFinder<8> find(t);

    bool post = false;
    const size_t m = find.Find(0, "METHOD", 0);
    std::string method;
    if (m != npos && FindFormValue(t, m, 6, true, method))
        post = EqualsNoCase(method, "POST");

    std::string action;
    const size_t a = find.Find(1, "ACTION", 0);
    if (a != npos) {
        const size_t eq = t.find('=', a + 6);
        size_t valueEnd = 0;
        if (eq != npos && IsBlankBetween(t, a + 6, eq) && ReadAttributeValue(t, eq + 1, action, valueEnd))
            end = int(valueEnd);
        else
            action.clear();
    }
    if (!post && !action.empty())
        links.push_back(action);
    const std::string pageUrl = node ? node->GetUrl() : std::string();
    if (post && action.empty())
        action = pageUrl.substr(0, pageUrl.find('?'));

    ParseEventAttribute(text, links, "ONSUBMIT");
    ParseEventAttribute(text, links, "ONRESET");

    bool optionLinks = false;
    if (doc->GetProcessHtmlForms()) {
        // A text input: the form needs typed input, so no option links.
        bool hasText = false;
        size_t lastType = npos;
        for (size_t in = find.Find(2, "<INPUT", 0); in != npos && !hasText; in = find.Find(2, "<INPUT", in + 1)) {
            const size_t ty = find.Find(3, "TYPE", in);
            // No TYPE from here to the end means that none of the remaining inputs has one either.
            if (ty == npos)
                break;
            if (ty == lastType)
                continue; // same TYPE as the input before: same answer
            lastType = ty;
            std::string type;
            hasText = FindFormValue(t, ty, 4, false, type) && EqualsNoCase(type, "text");
        }
        // With a text input sel stays npos, which leaves selEnd at npos and named false, so the
        // whole option part is skipped.
        const size_t sel = hasText ? npos : FindUpperPattern(t, "<SELECT", 0);
        const size_t selEnd = sel == npos ? npos : FindUpperPattern(t, "/SELECT>", sel);
        std::string name;
        bool named = false;
        if (selEnd != npos) {
            const size_t gt = t.find('>', sel);
            const size_t nm = FindUpperPattern(t, "NAME", sel);
            // The NAME must stand before the '>' of the SELECT tag; otherwise it belongs to
            // something inside or after the list.
            named = nm != npos && gt != npos && nm < gt && FindFormValue(t, nm, 4, false, name);
        }
        if (named) {
            const bool onChange = FindUpperPattern(t, "ONCHANGE", sel) < selEnd;
            EncodeFormValue(name);
            // For the action "list.php" and the name "cat" a GET form gives "list.php?cat="; a
            // POST form has QX_POST_MARKER in place of the "?". The name is already encoded in
            // place.
            const std::string prefix = action + (post ? std::string(QX_POST_MARKER) : std::string("?")) + name + "=";
            for (size_t o = find.Find(4, "<OPTION", sel); o != npos && o < selEnd;
                 o = find.Find(4, "<OPTION", o + 1)) {
                std::string value;
                bool fromValue = false;
                const size_t v = find.Find(5, "VALUE", o + 7);
                if (v != npos && v < selEnd) {
                    const size_t eq = t.find('=', v + 5);
                    size_t cur = eq + 1, vend = 0;
                    if (eq == npos || eq >= selEnd || !GetFormValueSpan(t, cur, vend))
                        continue;
                    value.assign(t.substr(cur, vend - cur));
                    fromValue = true;
                } else {
                    const size_t gt = t.find('>', o);
                    if (gt == npos)
                        continue;
                    size_t p = gt + 1;
                    while (p < t.size() && t[p] == ' ')
                        ++p;
                    const size_t nextOption = find.Find(6, "<OPTION", o + 1);
                    const size_t closeTag = find.Find(7, "</OPTION>", p);
                    // selEnd is the offset of the '/' in "</SELECT>", so one less is its '<'. In
                    // "<OPTION>Red</SELECT>" the label starts at 8 and selEnd is 12, so the text
                    // stops at 11 and gives "Red".
                    const size_t bound = nextOption != npos ? nextOption : selEnd - 1;
                    // A missing "</OPTION>" is npos, the largest size_t, so the minimum then falls
                    // back to bound.
                    const size_t stop = std::min(closeTag, bound);
                    if (stop > p)
                        value.assign(t.substr(p, stop - p));
                }
                if (fromValue && onChange) {
                    std::string candidate = value;
                    if (IsLinkCandidate(candidate)) {
                        links.push_back(candidate);
                        value = candidate;
                    }
                }
                EncodeFormValue(value);
                links.push_back(prefix + value);
                optionLinks = true;
            }
        }
    }
    if (doc->GetSubmitLoginForms())
        BuildFormLogin(text, action, links, pageUrl);
    // Option links stand in for the bare action of a POST form, so it is added here when there are
    // none.
    if (!optionLinks && !action.empty())
        links.push_back(action);
    ParseEventAttributes(text, links);
    return 1;
}
