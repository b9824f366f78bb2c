#pragma once
// The Download Info view without widgets: what the status records and the
// one-second ticks make of the counters, speeds, clocks, connection rows and
// the speed plot. The form shows it; tests drive it with recorded records
// and a clock of their own.
#include "model/QXDownloadStatus.h"
#include "views/QXPlotModel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QXDownloadInfoHost;

struct QXInfoRow {
    int image = 0;          // file-type picture
    std::string label;      // the address as shown (fitted to the column)
    std::string size;
    std::string status;
    bool operator==(const QXInfoRow&) const = default;
};

// The shown texts, each with its leading space where it has one.
struct QXInfoTexts {
    std::string status, found, processed, filtered, errors, downloaded, totalSize;
    std::string speed, avgSpeed, elapsed, remaining;
};

class QXDownloadInfoState {
public:
    // Seconds of the calendar clock.
    using Clock = std::function<std::int64_t()>;
    // Fits an address to the first column, or empty to copy it unchanged.
    using UrlFitter = std::function<std::string(const std::string&)>;

    explicit QXDownloadInfoState(Clock clock = {});

    void SetHost(QXDownloadInfoHost* host) { m_host = host; }
    QXDownloadInfoHost* GetHost() const { return m_host; }
    void SetUrlFitter(UrlFitter fit) { m_fit = std::move(fit); }
    void SetSpeedUnit(std::string unit) { m_speedUnit = std::move(unit); }
    const std::string& GetSpeedUnit() const { return m_speedUnit; }

    // One status record; 0 for none.
    int OnDownloadStatus(const QXDownloadStatus* s);
    // The row of a slot 0..99 (lower slots get empty rows); -1 outside.
    int UpdateConnectionRow(int slot, std::uint32_t group, const std::string* url,
                            const std::string* size, const std::string* status);
    void EnsureRows(int count);
    void DeleteAllRows() { m_rows.clear(); }
    void OnBytesReceived(std::int32_t value);
    // The one-second tick.
    void OnTimer();
    void UpdateSpeed(bool clear);
    void UpdateAverageSpeed();
    void UpdateElapsed();
    void UpdateRemaining(bool zero);

    // Acts on the connection of a list row; false when the row is no use.
    bool StopSelectedFile(int row);
    bool ShowSelectedFile(int row);
    void SetDownloadSpeed(int speed);

    bool IsTimerRunning() const { return m_timerRunning; }
    // Grows each time the timer is (re)started.
    unsigned GetTimerStarts() const { return m_timerStarts; }
    const QXInfoTexts& GetTexts() const { return m_texts; }
    const std::vector<QXInfoRow>& GetRows() const { return m_rows; }
    const std::string& GetRowUrl(int slot) const;
    int GetFoundTotal() const { return m_foundTotal; }
    int GetProcessedCount() const { return m_processed; }
    double GetLastSpeed() const { return m_lastSpeed; }
    std::uint64_t GetTotalBytes() const { return m_totalBytes; }
    QXPlotModel& GetPlot() { return m_plot; }
    const QXPlotModel& GetPlot() const { return m_plot; }

    // The picture of a file-type group.
    static int ImageOfGroup(std::uint32_t group);
    // The decimal number at the start of a text, 0 when none.
    static int LeadingNumber(const std::string& text);
    // "%d:%02d:%02d" of a number of seconds, the days dropped.
    static std::string FormatClock(std::int64_t seconds);

private:
    std::int32_t SecondsSinceStart32() const;
    std::string SpeedText(double kbPerSecond) const;

    Clock m_clock;
    QXDownloadInfoHost* m_host = nullptr;
    UrlFitter m_fit;
    QXInfoTexts m_texts;
    std::vector<QXInfoRow> m_rows;
    std::array<std::string, QXDS_MAX_ROWS> m_rowUrls;
    QXPlotModel m_plot;
    std::string m_speedUnit = "KB/sec";
    std::int64_t m_bytesThisSecond = 0;
    std::uint64_t m_totalBytes = 0;
    double m_lastSpeed = 0;
    bool m_timerRunning = false;
    unsigned m_timerStarts = 0;
    std::int64_t m_startTime = 0;
    int m_foundTotal = 0;
    int m_processed = 0;
    int m_filtered = 0;
    int m_errors = 0;
};
