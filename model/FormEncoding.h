#pragma once
// Field data of marked form addresses: action + "?qxpost." + data (option
// links of POST forms) and action + "?qxlogin." + data (login links). The
// Internet client cuts such an address at the marker and posts the data.
#include <string>
#include <string_view>

class CQXDoc;

inline constexpr std::string_view QX_POST_MARKER = "?qxpost.";
inline constexpr std::string_view QX_LOGIN_MARKER = "?qxlogin.";

// One INPUT of a form as read for a login; each text at most 127 bytes.
struct QXLoginField {
    std::string name;
    std::string type;
    std::string value;
};

// Field name or value of a page, in place: space -> "+", LF -> "%0D%0A",
// and each of "$-_.+!*'(),/:" -> "%XX". Other characters stay as they are.
std::string& EncodeFormValue(std::string& str);
// The project's user name or password: everything but letters and digits
// is percent-encoded (space -> "+"), so no character of it can end a field.
std::string EncodeLoginValue(std::string_view str);

// True when the absolute address lies on the host of one of the project's
// start addresses; only there are login forms filled.
bool IsLoginHostAllowed(const CQXDoc* doc, std::string_view absoluteUrl);

// The address as it may be shown or written outside the project file: in
// a login address ("?qxlogin."), every field value equal to the project's
// password (encoded as sent) becomes "*****". Without a password to compare
// (no project open), every value of the login data is masked. Other
// addresses come back unchanged.
// The password of every "scheme://user:password@host" in the text becomes
// "*****" too.
std::string MaskUrlUserPasswords(std::string_view text);
std::string MaskLoginPassword(std::string_view url);
std::string MaskLoginPassword(std::string_view url, std::string_view password);
// The same for every login address inside a text (a log line, a status
// text): each runs from its marker to the next blank, quote, '<' or '>'.
std::string MaskLoginPasswordsInText(std::string_view text, std::string_view password);
