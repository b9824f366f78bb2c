#pragma once
// The document's entry points that the frame calls to start work: the
// download of projects, the link conversion and the stop before closing.
// They bind to the document's own functions when the build has them, and
// otherwise report that the part is missing, so the program runs (and says
// so) with whatever the core offers.
#include "model/CQXDoc.h"

#include <cstdint>
#include <string>
#include <vector>

template <class Doc>
bool QXStartProjectsDownloadT(Doc& doc, const std::vector<std::string>& paths,
                              const std::vector<std::intptr_t>& ids, std::string& why)
{
    if constexpr (requires { doc.StartProjectsDownload(paths, ids); }) {
        if (doc.StartProjectsDownload(paths, ids))
            return true;
        why = "the download thread could not be created";
        return false;
    } else if constexpr (requires(std::vector<int> v) { doc.StartProjectsDownload(paths, v); }) {
        std::vector<int> small(ids.begin(), ids.end());
        if (doc.StartProjectsDownload(paths, small))
            return true;
        why = "the download thread could not be created";
        return false;
    } else {
        why = "this build has no download engine";
        return false;
    }
}

template <class Doc>
bool QXStartConvertLinksT(Doc& doc, std::string& why)
{
    if constexpr (requires { doc.StartConvertLinks(doc.GetTree()->GetRoot()); }) {
        if (doc.StartConvertLinks(doc.GetTree()->GetRoot()))
            return true;
        why = "there is nothing to convert, or it was cancelled";
        return false;
    } else if constexpr (requires { doc.OnConvertLinks(); }) {
        doc.OnConvertLinks();
        return true;
    } else {
        why = "this build has no link conversion";
        return false;
    }
}

template <class Doc>
void QXStopDownloadForCloseT(Doc& doc)
{
    if constexpr (requires { doc.StopDownloadForClose(); })
        doc.StopDownloadForClose();
}

template <class Doc>
bool QXIsRunThreadActiveT(const Doc& doc)
{
    if constexpr (requires { doc.IsRunThreadActive(); })
        return doc.IsRunThreadActive() || doc.IsDownloading();
    else
        return doc.IsDownloading();
}

inline bool QXStartProjectsDownload(CQXDoc& doc, const std::vector<std::string>& paths,
                                    const std::vector<std::intptr_t>& ids, std::string& why)
{
    return QXStartProjectsDownloadT(doc, paths, ids, why);
}
inline bool QXStartConvertLinks(CQXDoc& doc, std::string& why) { return QXStartConvertLinksT(doc, why); }
inline void QXStopDownloadForClose(CQXDoc& doc) { QXStopDownloadForCloseT(doc); }
inline bool QXIsRunThreadActive(const CQXDoc& doc) { return QXIsRunThreadActiveT(doc); }
