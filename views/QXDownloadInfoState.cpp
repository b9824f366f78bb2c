/*
 * Turns status records and timer ticks into ready-to-show texts, list rows and plot samples.
 * OnDownloadStatus applies the fields a record says it has and passes its speed value to
 * OnBytesReceived, which starts a run, ends it or adds bytes to two counters. OnTimer turns those
 * counters into speeds and clocks and empties the per-second one, so the figures hold only if it
 * is called once a second. Rows and their full addresses are stored apart and tied by slot number.
 */
#include "views/QXDownloadInfoState.h"

#include "views/QXDownloadInfoHost.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <ctime>

namespace {

constexpr std::size_t kMaxLabel = 1039;

} // namespace

QXDownloadInfoState::QXDownloadInfoState(Clock clock) : m_clock(std::move(clock))
{
    // The other methods call m_clock without a test, so it must not stay empty.
    if (!m_clock)
        m_clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    m_plot.SetYRange(0, 100, 1);
}

int QXDownloadInfoState::ImageOfGroup(std::uint32_t group)
{
    switch (group) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    case 128: return 6;
    case 256: return 7;
    default: return 8;
    }
}

// Skips white space, takes one optional sign and reads digits up to the first other character: "
// 12 files" gives 12, "1,234" gives 1.
int QXDownloadInfoState::LeadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long v = 0;
    // Clamping after each digit keeps v within INT_MAX, so the next multiplication can't overflow
    // a long long however many digits follow.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = std::min<long long>(v * 10 + (text[i] - '0'), INT_MAX);
    return static_cast<int>(negative ? -v : v);
}

// Each part is a whole count less what the next larger unit holds: 90061 seconds give 25 - 24
// hours, 1501 - 1500 minutes and 90061 - 90060 seconds, shown as 1:01:01.
std::string QXDownloadInfoState::FormatClock(std::int64_t e)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", static_cast<int>(e / 3600 - (e / 86400) * 24),
                  static_cast<int>(e / 60 - (e / 3600) * 60), static_cast<int>(e - (e / 60) * 60));
    return buf;
}

const std::string& QXDownloadInfoState::GetRowUrl(int slot) const
{
    // Returned by reference, so the empty string has to outlive the call.
    static const std::string none;
    if (slot < 0 || slot >= QXDS_MAX_ROWS)
        return none;
    return m_rowUrls[static_cast<std::size_t>(slot)];
}

int QXDownloadInfoState::OnDownloadStatus(const QXDownloadStatus* s)
{
    if (!s)
        return 0;
    if (s->Has(QXDS_STATUS_TEXT))
        m_texts.status = " " + s->text;
    if (s->Has(QXDS_DONE)) {
        m_texts.processed = " " + s->doneText;
        m_processed = LeadingNumber(s->doneText);
    }
    if (s->Has(QXDS_TOTAL_SIZE))
        m_texts.downloaded = " " + s->totalSizeText;
    if (s->Has(QXDS_BYTES))
        m_texts.totalSize = " " + s->bytesText;
    if (s->Has(QXDS_SPEED))
        OnBytesReceived(s->speedValue);
    if (s->Has(QXDS_TOTAL)) {
        m_texts.found = " " + s->totalText;
        // A positive limit from the host replaces the number in the record: with a limit of 50 and
        // the text "200" the count is 50, while the shown text still says 200.
        const int limit = m_host ? m_host->GetFileLimit() : 0;
        m_foundTotal = limit > 0 ? limit : LeadingNumber(s->totalText);
    }
    if (s->Has(QXDS_FILTERED)) {
        m_texts.filtered = " " + s->filteredText;
        m_filtered = LeadingNumber(s->filteredText);
    }
    if (s->Has(QXDS_FAILED)) {
        m_texts.errors = " " + s->failedText;
        m_errors = LeadingNumber(s->failedText);
    }
    if (s->clearRows != 0) {
        DeleteAllRows();
        UpdateRemaining(true);
    } else {
        // A null pointer marks a field the record lacks, which leaves that column of an existing
        // row as it was. The same text can feed both the status line and the row, each under its
        // own flag.
        UpdateConnectionRow(s->row, s->rowType, s->Has(QXDS_URL) ? &s->url : nullptr,
                            s->Has(QXDS_SIZE) ? &s->sizeText : nullptr,
                            s->Has(QXDS_ROW_STATUS) ? &s->text : nullptr);
    }
    return 1;
}

void QXDownloadInfoState::EnsureRows(int count)
{
    for (int slot = static_cast<int>(m_rows.size()); slot < count && slot < QXDS_MAX_ROWS; ++slot) {
        m_rows.push_back(QXInfoRow{});
        // Addresses outlive DeleteAllRows, so a slot is emptied before a filler row takes it;
        // otherwise an old address would come back with the row.
        m_rowUrls[static_cast<std::size_t>(slot)].clear();
    }
}

int QXDownloadInfoState::UpdateConnectionRow(int slot, std::uint32_t group, const std::string* url,
                                             const std::string* size, const std::string* status)
{
    if (slot < 0 || slot >= QXDS_MAX_ROWS)
        return -1;
    // Rows always run unbroken from slot 0, so a row's index is its slot.
    const bool found = slot < static_cast<int>(m_rows.size());
    // With one row present and slot 3, this adds rows 1 and 2, and the push below adds row 3.
    EnsureRows(slot);
    if (!found)
        m_rows.push_back(QXInfoRow{});
    QXInfoRow& row = m_rows[static_cast<std::size_t>(slot)];
    // A new row gets its picture and address even without a url. An existing row changes them only
    // when a url comes, whatever the group says.
    if (!found || url) {
        row.image = ImageOfGroup(group);
        if (!url)
            row.label.clear();
        else if (m_host && m_fit)
            row.label = m_fit(*url);
        else
            row.label = url->substr(0, kMaxLabel);
        // Stored whole even when the label is cut or fitted, because ShowSelectedFile hands this
        // one to the host.
        m_rowUrls[static_cast<std::size_t>(slot)] = url ? *url : std::string();
    }
    if (size)
        row.size = *size;
    if (status)
        row.status = *status;
    return slot;
}

void QXDownloadInfoState::OnBytesReceived(std::int32_t value)
{
    if (value == QXDS_SPEED_RUN_START) {
        m_timerRunning = true;
        ++m_timerStarts;
        m_startTime = m_clock();
        m_texts.avgSpeed.clear();
        m_texts.speed.clear();
        m_bytesThisSecond = 0;
        m_totalBytes = 0;
        // Must come before UpdateSpeed(true), which adds a zero as the first sample of the run.
        m_plot.Clear();
        UpdateSpeed(true);
        UpdateAverageSpeed();
        UpdateElapsed();
        UpdateRemaining(false);
    } else if (value == QXDS_SPEED_RUN_END) {
        m_timerRunning = false;
    } else {
        // Wider than one record, so a busy second never overflows.
        m_bytesThisSecond += value;
        m_totalBytes += static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    }
}

void QXDownloadInfoState::OnTimer()
{
    UpdateSpeed(false);
    UpdateAverageSpeed();
    UpdateElapsed();
    UpdateRemaining(false);
}

std::string QXDownloadInfoState::SpeedText(double kb) const
{
    char buf[96];
    std::snprintf(buf, sizeof buf, " %.1f %s", kb, m_speedUnit.c_str());
    return buf;
}

void QXDownloadInfoState::UpdateSpeed(bool clear)
{
    double speed = 0;
    // A second without bytes halves the last speed instead of dropping it to zero: 100.0 is
    // followed by 50.0, then 25.0.
    if (!clear)
        speed = m_bytesThisSecond != 0 ? static_cast<double>(m_bytesThisSecond) / 1024 : m_lastSpeed * 0.5;
    m_lastSpeed = speed;
    m_bytesThisSecond = 0;
    m_texts.speed = SpeedText(speed);
    m_plot.AddSample(speed);
}

std::int32_t QXDownloadInfoState::SecondsSinceStart32() const
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_clock()) - static_cast<std::uint32_t>(m_startTime));
}

void QXDownloadInfoState::UpdateAverageSpeed()
{
    const std::int32_t t = SecondsSinceStart32();
    // In the second a run starts no time has passed yet, so the average is set to 0 rather than
    // divided by zero.
    const double avg = t == 0 ? 0.0 : static_cast<double>(m_totalBytes) / t / 1024;
    m_texts.avgSpeed = SpeedText(avg);
}

void QXDownloadInfoState::UpdateElapsed()
{
    m_texts.elapsed = FormatClock(m_clock() - m_startTime);
}

void QXDownloadInfoState::UpdateRemaining(bool zero)
{
    std::int64_t r = 0;
    if (!zero) {
        if (m_foundTotal == 0) {
            // With no total known there is nothing to estimate from. The value is the same floor
            // of one second as below, so r is 0 only when the caller asks for it.
            r = 1;
        } else {
            const double t = SecondsSinceStart32();
            const double done = static_cast<double>(m_processed) + m_filtered + m_errors;
            r = static_cast<std::int64_t>(t * (1.0 - done / m_foundTotal));
            if (r < 1)
                r = 1;
        }
    }
    m_texts.remaining = FormatClock(r);
}

// Rows that merely fill a gap have no address and are refused. The row count is tested as well,
// since an address can remain after its row is deleted. Without a host the result is false too.
bool QXDownloadInfoState::StopSelectedFile(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || row >= QXDS_MAX_ROWS || GetRowUrl(row).empty())
        return false;
    if (m_host)
        m_host->AbortConnection(row);
    return m_host != nullptr;
}

bool QXDownloadInfoState::ShowSelectedFile(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || row >= QXDS_MAX_ROWS || GetRowUrl(row).empty())
        return false;
    if (m_host)
        m_host->ShowFile(GetRowUrl(row));
    return m_host != nullptr;
}

void QXDownloadInfoState::SetDownloadSpeed(int speed)
{
    if (m_host)
        m_host->SetDownloadSpeed(speed);
}
