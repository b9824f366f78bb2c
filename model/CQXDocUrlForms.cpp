// CQXDoc members of the URL forms; the forms themselves are in UrlForms.cpp.
#include "model/CQXDoc.h"
#include "model/FileTypes.h"
#include "model/UrlForms.h"

bool CQXDoc::ContainsUrlScheme(std::string_view text) { return ::ContainsUrlScheme(text); }

void CQXDoc::AddDefaultScheme(std::string& text)
{
    if (text.size() > 1 && text[1] == ':') {
        text[1] = '|';
        text.insert(0, "file://");
    } else if (!text.empty() && text[0] == '/' && !(text.size() > 1 && text[1] == '/')) {
        // An absolute local path.
        text.insert(0, "file://");
    } else {
        text.insert(0, "http://");
    }
}

void CQXDoc::GetUrlFileNameStr(std::string& out, std::string_view url, size_t size)
{
    ::GetUrlFileName(url, out, size);
}

void CQXDoc::GetUrlFileNameBuf(char* out, std::string_view url, size_t size)
{
    // Without room for even the terminator the buffer is left untouched.
    if (!out || size == 0)
        return;
    std::string s;
    ::GetUrlFileName(url, s, size);
    SafeStrCopy(out, size, s.c_str());
}

std::string CQXDoc::GetFileExtension(std::string_view name) { return ::GetFileExtension(name); }

void CQXDoc::MakeAbsoluteUrl(std::string_view link, std::string& out, std::string_view base,
                             std::string_view pageUrl, bool* rootRelative)
{
    bool root = false;
    ::MakeAbsoluteUrl(link, out, base, pageUrl, root);
    // The caller's flag is only ever raised, so it must start as false and can collect the result
    // of several calls. With no flag given, the document itself is marked instead.
    if (root) {
        if (rootRelative)
            *rootRelative = true;
        else
            SetLocalNameChanged(1);
    }
}

std::string CQXDoc::GetRefererUrl() const { return m_settings.referrer; }

// Each writer stores the same 1, so relaxed order is enough; other threads must also access the
// field atomically.
void CQXDoc::MoveExtensionAfterQuery(std::string& name, std::string_view ext)
{
    ::MoveExtensionAfterQuery(name, ext, IsKnownMediaExtension);
    // Workers set it while others read it (link mapping).
    std::atomic_ref<int>(m_settings.movedExtensions).store(1, std::memory_order_relaxed);
}
