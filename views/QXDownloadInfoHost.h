#pragma once
// What the Download Info view asks of its document. A view without a host
// shows the records it gets and acts on nothing.
#include <string>

class QXDownloadInfoHost {
public:
    virtual ~QXDownloadInfoHost() = default;
    // The project's largest number of files when its file limit is on, else 0.
    virtual int GetFileLimit() const = 0;
    virtual std::string GetDefaultPageName() const = 0;
    // Download speed setting, 1 (slow) to 10 (fast).
    virtual int GetDownloadSpeed() const = 0;
    virtual void SetDownloadSpeed(int speed) = 0;
    virtual bool IsDownloading() const = 0;
    // Ends the transfer of one connection slot.
    virtual void AbortConnection(int slot) = 0;
    // Selects the file of that address in the contents pane.
    virtual void ShowFile(const std::string& url) = 0;
};
