/*
 * Tracks one video search from Start to a result, which PageLoaded or TimedOut brings about. The
 * state decides the buttons and controls shown, and Choose hands out a stream by its index.
 */
#include "dialogs/QXVideoSearch.h"

#include "dialogs/QXPrjWizModel.h"
#include "extract/CQXVideoParser.h"
#include "model/CQXDoc.h"

#include <algorithm>

void QXVideoSearch::Start()
{
    m_state = Searching;
    m_streams.clear();
    m_lines.clear();
}

void QXVideoSearch::PageLoaded(const std::string& html, const std::string& pageUrl)
{
    CQXVideoParser parser;
    // The second parser runs only when the first finds nothing.
    if (!parser.FindStreamVideos(html, m_streams))
        parser.FindHtmlVideos(html, pageUrl, m_streams);
    // Filtering comes before the state is set, so a page with only unfetchable streams counts as
    // NotFound.
    std::erase_if(m_streams, [](const QXVideoInfo& v) { return !CQXVideoParser::IsFetchable(v.url); });
    m_state = m_streams.empty() ? NotFound : Found;
    CQXDoc::GetVideoFormatList(m_streams, m_lines);
}

void QXVideoSearch::TimedOut()
{
    // A late time-out must not overwrite a result already reached.
    if (m_state == Searching)
        m_state = NotFound;
}

int QXVideoSearch::Buttons() const
{
    return m_state == Found ? QXPrjWizModel::BackFinish : QXPrjWizModel::BackOnly;
}

bool QXVideoSearch::Shows(int controlId, int videoKind) const
{
    switch (controlId) {
    case 1495: return m_state == Searching;
    case 1496: return m_state == NotFound;
    case 1497: return m_state == Found && videoKind == 1;
    case 1498: return m_state == Found && videoKind == 2;
    case 1499: return m_state == Found;
    // Controls that do not depend on the search stay visible.
    default: return true;
    }
}

bool QXVideoSearch::Choose(int index, std::string& url, std::string& title) const
{
    if (index < 0 || index >= static_cast<int>(m_streams.size()))
        return false;
    url = m_streams[static_cast<std::size_t>(index)].url;
    title = m_streams[static_cast<std::size_t>(index)].title;
    return true;
}
