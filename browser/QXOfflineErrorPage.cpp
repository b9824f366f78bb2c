/*
 * Turns the state of a contents-tree node into an HTML page that explains it. NodeBits packs the
 * node's status, filter reason and link flag into one bit set; Build then walks the template and
 * asks MarkerText for the text of each numbered marker. The string ids run in the same order as
 * the bits, so the enum, the id ranges and the shifts have to change together.
 */
#include "browser/QXOfflineErrorPage.h"

#include "model/CQXDocNode.h"
#include "offline/ReportText.h"
#include "platform/AppServices.h"

#include <climits>

namespace {

constexpr int kOffsiteBase = -1073741824;

QString Ui(int id)
{
    return QString::fromStdString(LoadUiString(id));
}

QString Fill(int id, int value)
{
    return QString::fromStdString(FillUiFormat(LoadUiString(id), {std::to_string(value)}));
}

// The first node bit set, in the order the texts are looked up.
int NodeBit(int bits)
{
    // The lowest state bit wins and HasLink is passed over: bits 5 (HasLink and Failed) give 4.
    // NotYet lies above NoNode, outside the loop, so it counts only when no other state is set.
    for (int b = QXOfflineErrorPage::Downloaded; b <= QXOfflineErrorPage::NoNode; b <<= 1)
        if (bits & b)
            return b;
    return bits & QXOfflineErrorPage::NotYet;
}

int Index(int bit)
{
    // Counts places from Downloaded: 2 gives 0, 8 gives 2, 1024 gives 9.
    int n = 0;
    while (bit > 2) {
        bit >>= 1;
        ++n;
    }
    return n;
}

const char* const kTemplate =
    "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; %1\">\n"
    "<meta name=\"generator\" content=\"Quarrydex\"><title>%2</title>\n"
    "<style>body{font:10pt Arial,sans-serif;margin:2em}"
    ".clsHeading{font:bold 16pt Arial,sans-serif;background:#DEDEDE;padding:6px}"
    ".bluelink{color:#4273BD;font:bold 10pt Arial,sans-serif;text-decoration:none}"
    "@media (prefers-color-scheme: dark){body{background:#202124;color:#e8e8e8}"
    ".clsHeading{background:#3c3c3c}}</style></head>\n"
    "<body><table width=\"100%\"><tr><td class=\"clsHeading\">%3</td></tr></table>\n"
    "<p><b style=\"color:#3333FF\">%4</b><br><br><b>%5</b>%6<br><br><b>%7</b><ul>%8</ul>"
    "<b style=\"color:#663399\">%9</b> %10</p>\n"
    "<hr><p class=\"bluelink\">Quarrydex</p></body></html>\n";

} // namespace

int QXOfflineErrorPage::StateBits(int status, int filterReason)
{
    switch (status) {
    case QX_STATUS_DOWNLOADED: return Downloaded;
    case QX_STATUS_ERROR: return Failed;
    case QX_STATUS_DOWNLOADING: return Downloading;
    case QX_STATUS_WAITING: return NotYet;
    case QX_STATUS_FILTERED:
        // Reasons 1 to 8 map onto eight neighbouring bits: 1 gives 8 (OtherSite), 8 gives 8 << 7 =
        // 1024 (TooDeep). Any other reason gives no bit, and the page then reads as for NoNode.
        if (filterReason >= 1 && filterReason <= 8)
            return OtherSite << (filterReason - 1);
        return 0;
    default: return 0;
    }
}

int QXOfflineErrorPage::NodeBits(const CQXDocNode* node, bool hasLink, int* reason)
{
    int bits = hasLink ? HasLink : 0;
    if (!node)
        return bits | NoNode;
    const int status = node->GetStatus();
    const int r = node->GetReason();
    bits |= StateBits(status, r);
    // Written only for a failed or too deep node, the two states whose advice shows a number;
    // otherwise the caller's value stays as it was.
    if (reason) {
        if (status == QX_STATUS_ERROR)
            *reason = r;
        else if (status == QX_STATUS_FILTERED && r == 8)
            *reason = node->level;
    }
    return bits;
}

QString QXOfflineErrorPage::MarkerText(int marker, int bits, const QString& link, int reason)
{
    const int bit = NodeBit(bits);
    switch (marker) {
    case 1: return Ui(65209);
    case 2:
    case 3: return Ui(65299);
    case 4: return Ui(65300);
    case 5: return Ui(65301);
    case 6:
        // Ids from 65306 up follow the bit order, so Failed takes 65307. No state at all shares
        // 65317 with NoNode.
        if (bit && bit != NotYet)
            return Ui(65306 + Index(bit));
        return Ui(bit == NotYet ? 65318 : 65317);
    case 7: return Ui(65303);
    case 8:
        switch (bit) {
        case Failed: return Fill(65320, reason);
        case TooDeep:
            // Levels at or below the base count downwards from it: -1073741827 is shown as 3, with
            // a wording of its own. Other levels are shown as they are.
            return reason <= kOffsiteBase ? Fill(65332, kOffsiteBase - reason) : Fill(65328, reason);
        case Downloading: return Ui(65329);
        case NoNode: return Ui(65330);
        case NotYet: return Ui(65331);
        case 0: return Ui(65330);
        // Same order as marker 6, from 65319: OutsideFolder has index 8 and takes 65327.
        default: return Ui(65319 + Index(bit));
        }
    case 9: return (bits & HasLink) ? Ui(65305) : QString();
    case 10: {
        if (!(bits & HasLink))
            return {};
        // Escaped because the address lands both in a quoted attribute and in the visible text.
        const QString e = link.toHtmlEscaped();
        return QStringLiteral("<a class=\"bluelink\" href=\"%1\">%1</a>").arg(e);
    }
    default: return {};
    }
}

QString QXOfflineErrorPage::Build(int bits, const QString& link, int reason)
{
    // One pass over the template, so no inserted text is read again.
    const QString t = QString::fromLatin1(kTemplate);
    QString page;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A percent sign without a digit after it, as in the table's 100% width, is plain text.
        if (t[i] == QLatin1Char('%') && i + 1 < t.size() && t[i + 1].isDigit()) {
            qsizetype j = i + 1;
            // Takes all the digits, so %10 is marker 10 and not marker 1 followed by a zero.
            while (j < t.size() && t[j].isDigit())
                ++j;
            page += MarkerText(t.mid(i + 1, j - i - 1).toInt(), bits, link, reason);
            // Stops on the last digit, since the loop's own increment moves past it.
            i = j - 1;
            continue;
        }
        page += t[i];
    }
    return page;
}
