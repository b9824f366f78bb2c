/*
 * Decides the wizard's page order and buttons, and derives the proposed folder and the first start
 * address. GoToPage looks at videoKind, urlMethod and useDefaultOptions at the moment of the step,
 * so a page's choice must be stored before moving on. Going back retraces the same branch as long
 * as these values are unchanged.
 */
#include "dialogs/QXPrjWizModel.h"

int QXPrjWizModel::GoToPage(int from, int direction) const
{
    // Any direction other than 2 counts as a step back.
    const bool next = direction == 2;
    const bool typed = urlMethod == 0 || urlMethod == 2;
    switch (from) {
    case Welcome: return next ? WhatToDownload : -1;
    case WhatToDownload: return next ? (videoKind != 0 ? VideoAddress : Title) : Welcome;
    case Title: return next ? UrlMethod : WhatToDownload;
    case UrlMethod: return next ? (typed ? StartPage : Import) : Title;
    case StartPage: return next ? Login : UrlMethod;
    case Import: return next ? Login : UrlMethod;
    case Login: return next ? Folder : (typed ? StartPage : Import);
    case Folder: return next ? DefaultOrCustom : Login;
    case DefaultOrCustom: return next ? (useDefaultOptions ? Finish : CustomOptions) : Folder;
    case CustomOptions: return next ? Finish : DefaultOrCustom;
    case Finish: return next ? -1 : (useDefaultOptions ? DefaultOrCustom : CustomOptions);
    case VideoAddress: return next ? VideoInfo : WhatToDownload;
    case VideoInfo: return next ? -1 : VideoAddress;
    default: return -1;
    }
}

int QXPrjWizModel::ButtonsOf(int page)
{
    if (page == Welcome)
        return NextOnly;
    if (page == Finish || page == VideoInfo)
        return BackFinish;
    return BackNext;
}

int QXPrjWizModel::AddressButtons(const std::string& address)
{
    return address.empty() ? BackOnly : BackNext;
}

std::string QXPrjWizModel::DefaultFolder(const std::string& folder, const std::string& title,
                                         const std::string& lastDir, const std::string& fallback)
{
    std::string out = folder;
    if (out.empty())
        out = !lastDir.empty() ? lastDir : fallback;
    if (title.empty())
        return out;
    // The cut comes first and each replacement is one character for one, so the level never grows
    // past 20: "My site: news" becomes "My_site__news".
    std::string level = title.substr(0, 20);
    for (char& ch : level)
        switch (ch) {
        case '*': case '"': case '<': case '>': case '|': case ':': case ' ': case '/': case '\\':
            ch = '_';
            break;
        default:
            break;
        }
    // A title of dots alone would name this folder or the one above it.
    if (level.find_first_not_of('.') == std::string::npos)
        level.assign(level.size(), '_');
    // A slash is added only where it is missing, so "/home/u" and "/home/u/" both give "/home/u/A"
    // for the title "A".
    if (out.empty() || out.back() != '/')
        out += '/';
    return out + level;
}

void QXPrjWizModel::StoreUrlMethod(int method)
{
    urlMethod = method;
    // Without a settings object only the method is remembered.
    if (method == 2 && settings)
        settings->startUrls[0] = browserUrl;
}

int QXPrjWizModel::ShownUrlMethod() const
{
    if (urlMethod == 2 && browserUrl.empty())
        return 0;
    return urlMethod == 1 || urlMethod == 2 ? urlMethod : 0;
}
