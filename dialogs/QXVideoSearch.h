#pragma once
// The search of the wizard's video-information page, apart from its
// widgets: searching from activation until a page load ends (or the
// time-out passes), then found or not found, with the streams, their
// format lines, the texts shown and the buttons of each state.
#include "extract/QXVideoInfo.h"

#include <string>
#include <vector>

class QXVideoSearch {
public:
    enum State { Searching, Found, NotFound };
    // Without a time-out a page that never finishes loading is given up after this.
    static constexpr int kDefaultTimeoutMs = 30000;

    // Activation: a new search; the streams are emptied.
    void Start();
    // A page load ended: its HTML is searched (player data first, else
    // video tags and player scripts with pageUrl as the page's address).
    // Streams other than http(s) are not offered.
    void PageLoaded(const std::string& html, const std::string& pageUrl);
    // The page never finished loading in time: nothing was found.
    void TimedOut();

    State GetState() const { return m_state; }
    // 5 (Back and Finish) when found, 1 (Back alone) otherwise.
    int Buttons() const;
    // Whether control id is shown in this state; videoKind 1 is the video
    // host's road, 2 other websites.
    bool Shows(int controlId, int videoKind) const;
    const QXVideoInfoList& Streams() const { return m_streams; }
    const std::vector<std::string>& Lines() const { return m_lines; }
    // The chosen stream's address and title; false (both unchanged) when
    // index is not a stream.
    bool Choose(int index, std::string& url, std::string& title) const;

private:
    State m_state = Searching;
    QXVideoInfoList m_streams;
    std::vector<std::string> m_lines;
};
