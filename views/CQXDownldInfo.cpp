/*
 * Shows a running download: counters, two clocks, a speed plot, a speed slider and a list of
 * files. The widgets are made from a template table and found again by control id, while the data
 * lives in m_state. Status records change m_state and schedule a Refresh, which copies it to the
 * widgets; a one-second tick advances the state and refreshes at once. Positions come from the
 * layout table in units measured from the font and the texts, so a new font or language leads to a
 * new minimum size and layout.
 */
#include "views/CQXDownldInfo.h"

#include "platform/AppServices.h"
#include "views/CDigistring.h"
#include "views/CQXPlotCtrl.h"
#include "views/QXDownloadInfoHost.h"
#include "views/QXUrlFit.h"
#include "views/QXViewTexts.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>

namespace {

constexpr int kDialogId = 142;
constexpr int kRefreshMs = 33;   // about 30 pictures a second at most
constexpr int kTickMs = 1000;

// Pictures of the file-type groups, in image order.
QIcon FileTypeIcon(int image)
{
    static const char* names[] = {"text-x-generic", "text-html", "image-x-generic", "audio-x-generic",
                                  "video-x-generic", "text-x-script", "x-office-document",
                                  "package-x-generic", "application-octet-stream"};
    const QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // Numbers outside 0 to 8, such as -1 or 12, take the last name. The bound must follow the
    // length of the table.
    if (image < 0 || image > 8)
        image = 8;
    return QIcon::fromTheme(QString::fromLatin1(names[image]), fallback);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The engine's status texts are English; shown in the language in use.
std::string InLanguage(const std::string& text)
{
    // Leading blanks are left out of the lookup and put back in front of the translation, so an
    // indented status stays indented. A blank text, or one without an id, is returned unchanged.
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return text;
    const std::vector<int>& ids = QxUiTextIds(text.substr(start));
    return ids.empty() ? text : text.substr(0, start) + LoadUiString(ids.front());
}

} // namespace

CQXDownldInfo::CQXDownldInfo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadInfoForm"));
    setAutoFillBackground(true);
    // Must come before ApplySkin and ApplyLanguage, which use the list, the plot, the clocks and
    // the menu actions without checking them.
    CreateControls();
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &CQXDownldInfo::OnTick);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &CQXDownldInfo::Refresh);
    m_state.SetUrlFitter([this](const std::string& url) { return FitUrl(url); });
    ApplySkin(QXDownloadInfoSkin::Default(palette()));
    ApplyLanguage(QXViewTexts());
    setMinimumSize(MinimumFormSize());
}

CQXDownldInfo::~CQXDownldInfo() = default;

// Makes one widget for each template item and files it under the item's id. The form is the parent
// of them all, so Qt deletes them with it. Positions are not set here but in LayoutControls.
void CQXDownldInfo::CreateControls()
{
    for (const QXTemplateItem& item : QXDownloadInfoLayout::TemplateItems()) {
        QWidget* w = nullptr;
        switch (item.kind) {
        case QXTemplateKind::Frame:
            // The plot gets the address of the state's own model, so no samples are copied on a
            // refresh.
            m_plot = new CQXPlotCtrl(&m_state.GetPlot(), this);
            w = m_plot;
            break;
        case QXTemplateKind::Label:
        case QXTemplateKind::RightLabel: {
            auto* l = new QLabel(Q(item.text), this);
            l->setAlignment((item.kind == QXTemplateKind::RightLabel ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignVCenter);
            w = l;
            break;
        }
        case QXTemplateKind::Value: {
            auto* l = new QLabel(this);
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setLineWidth(1);
            l->setWordWrap(false);
            l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Keeps Qt from reading a value that looks like markup as rich text.
            l->setTextFormat(Qt::PlainText);
            w = l;
            break;
        }
        case QXTemplateKind::Clock: {
            auto* d = new CDigistring(this);
            d->SetText("");
            (item.id == 1027 ? m_elapsed : m_remaining) = d;
            w = d;
            break;
        }
        case QXTemplateKind::List:
            m_list = new QTreeWidget(this);
            m_list->setColumnCount(3);
            m_list->setRootIsDecorated(false);
            m_list->setUniformRowHeights(true);
            m_list->setSelectionMode(QAbstractItemView::SingleSelection);
            // FitFirstColumn makes the columns fill the list's width, so there is nothing to
            // scroll to sideways.
            m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Otherwise the header would stretch the status column and override the width set for
            // it.
            m_list->header()->setStretchLastSection(false);
            m_list->header()->setSectionsMovable(false);
            m_list->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { ShowSelectedFile(); });
            connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
                // Decided each time the menu opens, since a download can start or end while the
                // form is shown.
                const bool on = CanActOnRows();
                m_showAction->setEnabled(on);
                m_stopAction->setEnabled(on);
                // The position is given relative to the viewport, not to the list with its frame
                // and header.
                m_menu->popup(m_list->viewport()->mapToGlobal(at));
            });
            w = m_list;
            break;
        case QXTemplateKind::Slider:
            m_slider = new QSlider(Qt::Horizontal, this);
            m_slider->setRange(1, 10);
            m_slider->setTickPosition(QSlider::TicksBelow);
            // Set before the signal is connected, so the starting value is not sent to the state
            // as a user's choice.
            m_slider->setValue(10);
            connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
                // The flag is set while SetHost moves the slider; the host's own speed is then not
                // sent back to it.
                if (!m_settingSlider)
                    m_state.SetDownloadSpeed(v);
            });
            w = m_slider;
            break;
        case QXTemplateKind::Box: {
            auto* f = new QFrame(this);
            f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // Puts the frame behind its siblings, as it would otherwise cover the controls inside
            // it.
            f->lower();
            w = f;
            break;
        }
        }
        w->setObjectName(QStringLiteral("ctl%1").arg(item.id));
        m_controls[item.id] = w;
    }
    // Lowered after the boxes, so it ends up below them as well. The template must hold an item
    // 1378, because the lookup by brackets would add a null pointer for a missing id.
    m_controls[1378]->lower();
    m_menu = new QMenu(this);
    m_showAction = m_menu->addAction(QString(), this, [this] { ShowSelectedFile(); });
    m_menu->addSeparator();
    m_stopAction = m_menu->addAction(QString(), this, [this] { StopSelectedFile(); });
}

// Gives null for an unknown id, so callers have to check.
QWidget* CQXDownldInfo::GetControl(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QXDownloadInfoLayout::Units CQXDownldInfo::GetUnits() const
{
    const QFontMetrics fm(font());
    QXDownloadInfoLayout::Units u;
    const int avg = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The width of the 52 letters is halved in two steps to round the average: 364 pixels give 14,
    // then 15 / 2 = 7, and 390 give 15, then 16 / 2 = 8. The result is raised if a text needs
    // more, and is at least 1.
    u.baseX = std::max({1, (avg / 26 + 1) / 2, FittingBaseX()});
    u.baseY = std::max(1, fm.height());
    return u;
}

// The horizontal unit at which every label and the widest value of each
// counter fit their fields: the form grows as a whole, its table kept.
int CQXDownldInfo::FittingBaseX() const
{
    const QFontMetrics fm(font());
    const QString speed = QStringLiteral("99999.9 ") + QString::fromStdString(m_state.GetSpeedUnit());
    int base = 1;
    for (const QXTemplateItem& item : QXDownloadInfoLayout::TemplateItems()) {
        const int units = item.rect.right - item.rect.left;
        auto* label = qobject_cast<QLabel*>(GetControl(item.id));
        int need = 0;
        // Labels are measured by their own text, values by a long sample. Measuring the live value
        // would make the form's unit jump as the numbers grow. Fields of 58 units or more are
        // taken to show a speed with its unit, narrower ones seven digits.
        if (label && item.kind != QXTemplateKind::Value)
            need = fm.horizontalAdvance(label->text()) + 2;
        else if (label && item.id != 1021)   // the status line may shorten its text
            need = fm.horizontalAdvance(units >= 58 ? speed : QStringLiteral("9999999")) + 2 * label->frameWidth() + 4;
        // Four horizontal units make one base width, so this is need * 4 / units rounded up. A
        // text of 100 pixels in a field of 50 units needs (400 + 49) / 50 = 8, and 50 units at 8
        // are 100 pixels again.
        if (need > 0 && units > 0)
            base = std::max(base, (need * 4 + units - 1) / units);
    }
    return base;
}

QSize CQXDownldInfo::DesignedSize() const
{
    const QXRect t = GetUnits().ToPixels(QXDownloadInfoLayout::TemplateRect());
    return QSize(t.Width(), t.Height());
}

QSize CQXDownldInfo::MinimumFormSize() const
{
    const QXRect m = GetUnits().ToPixels(QXDownloadInfoLayout::MinimumRect());
    return QSize(m.Width(), m.Height());
}

void CQXDownldInfo::SyncMinimumSize()
{
    const QSize least = MinimumFormSize();
    // Without this test the signal would go out on each font or language change, even when the
    // size stays the same.
    if (least == minimumSize())
        return;
    setMinimumSize(least);
    emit MinimumSizeChanged();
}

void CQXDownldInfo::SetHost(QXDownloadInfoHost* host)
{
    m_state.SetHost(host);
    // A null host is allowed; the slider then keeps its value.
    if (host) {
        m_settingSlider = true;
        m_slider->setValue(host->GetDownloadSpeed());
        m_settingSlider = false;
    }
}

void CQXDownldInfo::SetRibbon(bool ribbon)
{
    m_ribbon = ribbon;
    LayoutControls();
}

void CQXDownldInfo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
}

void CQXDownldInfo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The font decides the form's unit.
    if (event->type() == QEvent::FontChange) {
        SyncMinimumSize();
        LayoutControls();
    }
}

// Runs on each change of size, font, skin, language or ribbon mode. Template items without a
// placed rectangle keep their old place, and placed ids without a widget are skipped.
void CQXDownldInfo::LayoutControls()
{
    for (const QXPlacedItem& p : QXDownloadInfoLayout::Layout(width(), height(), GetUnits(), m_ribbon)) {
        QWidget* w = GetControl(p.id);
        if (!w)
            continue;
        w->setGeometry(p.rect.left, p.rect.top, p.rect.Width(), p.rect.Height());
        // An empty rectangle is the layout's way to leave a control out.
        w->setVisible(!p.rect.IsEmpty());
    }
    // The columns share the list's first real width.
    if (!m_columnsInserted && m_list->width() > 0 && isVisible()) {
        // The form is already laid out while it is being constructed and not yet visible; the
        // columns wait for a later pass. The flag keeps the widths from being reset afterwards.
        m_columnsInserted = true;
        InsertColumns();
    }
    FitFirstColumn();
}

void CQXDownldInfo::InsertColumns()
{
    // Ten wide letters make the middle column, and the outer two share the rest: a width of 400
    // with 80 for the letters gives 160, 80 and 160.
    const int x = QFontMetrics(m_list->font()).horizontalAdvance(QStringLiteral("XXXXXXXXXX"));
    const int w = m_list->width() - 2 * m_list->frameWidth();
    m_list->setColumnWidth(0, std::max(0, (w - x) / 2));
    m_list->setColumnWidth(1, x);
    m_list->setColumnWidth(2, std::max(0, (w - x) / 2));
    m_list->headerItem()->setTextAlignment(1, Qt::AlignHCenter);
    m_list->headerItem()->setTextAlignment(2, Qt::AlignHCenter);
}

void CQXDownldInfo::FitFirstColumn()
{
    const int edge = m_list->frameWidth();
    // The first column takes what the other two leave, less a visible vertical scroll bar. The
    // result is kept in m_firstColumnWidth, because FitUrl shortens addresses to it.
    int w = m_list->width() - 2 * edge - m_list->columnWidth(1) - m_list->columnWidth(2);
    if (m_list->verticalScrollBar() && m_list->verticalScrollBar()->isVisible())
        w -= m_list->verticalScrollBar()->width();
    m_firstColumnWidth = std::max(0, w);
    m_list->setColumnWidth(0, m_firstColumnWidth);
}

std::string CQXDownldInfo::FitUrl(const std::string& url) const
{
    const QFontMetrics fm(m_list->font());
    // Once the list has a row, the icon and its margins are taken off: an icon of 16 and a margin
    // of 3 cost 16 + 6 + 8 = 30 pixels. Before the first layout the width may be 0, so the fitter
    // gets at least 1.
    int room = m_firstColumnWidth;
    if (room > 0 && m_list->topLevelItemCount() > 0)
        room -= m_list->iconSize().width() + 2 * m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    const QXDownloadInfoHost* host = m_state.GetHost();
    return FitUrlToColumn(url, std::max(room, 1), [&fm](const std::string& s) {
        return fm.horizontalAdvance(QString::fromStdString(s));
    }, host ? host->GetDefaultPageName() : std::string("default.htm"));
}

// Takes a batch of records in order and gives 0 for a null pointer, else 1, even for an empty
// batch. The timer and the refresh are handled once after the loop, not per record.
int CQXDownldInfo::OnDownloadStatus(const QXDownloadStatus* records, std::size_t count)
{
    if (!records)
        return 0;
    for (std::size_t i = 0; i < count; ++i) {
        m_state.OnDownloadStatus(&records[i]);
        // A new run marks the plot for redrawing at the next refresh. Other records do not; the
        // plot then waits for the tick.
        if (records[i].Has(QXDS_SPEED) && records[i].speedValue == QXDS_SPEED_RUN_START)
            m_plotChanged = true;
    }
    SyncTimer();
    ScheduleRefresh();
    return 1;
}

// Brings the real timer in line with the state's. A changed start count means that the state
// started its timer again, perhaps between two calls here, so the running second is begun afresh.
void CQXDownldInfo::SyncTimer()
{
    if (!m_state.IsTimerRunning()) {
        m_tick.stop();
    } else if (!m_tick.isActive() || m_timerStarts != m_state.GetTimerStarts()) {
        m_tick.start();
    }
    m_timerStarts = m_state.GetTimerStarts();
}

void CQXDownldInfo::ScheduleRefresh()
{
    // A waiting refresh is not started again. That would push its end back each time, and a steady
    // stream of records could keep the form from updating at all.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void CQXDownldInfo::OnTick()
{
    // The state moves on first, so the refresh below already shows the new second.
    m_state.OnTimer();
    m_plotChanged = true;
    Refresh();
}

void CQXDownldInfo::SetValue(int id, const std::string& text)
{
    if (auto* l = qobject_cast<QLabel*>(GetControl(id)))
        l->setText(Q(text));
}

void CQXDownldInfo::Refresh()
{
    // The tick and a language change call this directly; stopping the timer saves a second pass
    // for the same data.
    m_refresh.stop();
    const QXInfoTexts& t = m_state.GetTexts();
    SetValue(1021, InLanguage(t.status));
    SetValue(1025, t.found);
    SetValue(1026, t.speed);
    SetValue(1022, t.processed);
    SetValue(1031, t.avgSpeed);
    SetValue(1020, t.downloaded);
    SetValue(1023, t.filtered);
    SetValue(1029, t.totalSize);
    SetValue(1030, t.errors);
    // The clocks ignore an unchanged text, so most refreshes cost them no repaint.
    m_elapsed->SetText(t.elapsed);
    m_remaining->SetText(t.remaining);
    SyncRows();
    if (m_plotChanged) {
        m_plotChanged = false;
        const QXPlotModel& plot = m_state.GetPlot();
        // The limits are part of the plot's background, so new limits mean building it again. With
        // the old limits a plain repaint is enough.
        if (plot.GetLower() != m_shownLower || plot.GetUpper() != m_shownUpper) {
            m_shownLower = plot.GetLower();
            m_shownUpper = plot.GetUpper();
            m_plot->RebuildBackground();
        } else {
            m_plot->update();
        }
    }
}

// Matches the list to the state's rows by position. Existing items are reused rather than the list
// being cleared, so the selection survives a refresh.
void CQXDownldInfo::SyncRows()
{
    const std::vector<QXInfoRow>& rows = m_state.GetRows();
    const int n = static_cast<int>(rows.size());
    // Taking an item out of the list hands it over to the caller, hence the delete.
    while (m_list->topLevelItemCount() > n)
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const QXInfoRow& r = rows[static_cast<std::size_t>(i)];
        if (!item) {
            item = new QTreeWidgetItem(m_list);
            item->setData(0, Qt::UserRole, i);
            item->setTextAlignment(1, Qt::AlignHCenter);
            item->setTextAlignment(2, Qt::AlignHCenter);
            // -1 stands for no icon yet, so the comparison below sets one for an image of 0 or
            // more.
            item->setData(0, Qt::UserRole + 1, -1);
        }
        // Refreshes can come about 30 times a second, so the icon is looked up again only when the
        // row's image number changes.
        if (item->data(0, Qt::UserRole + 1).toInt() != r.image) {
            item->setData(0, Qt::UserRole + 1, r.image);
            item->setIcon(0, FileTypeIcon(r.image));
        }
        item->setText(0, Q(r.label));
        item->setText(1, Q(r.size));
        item->setText(2, Q(r.status));
    }
}

int CQXDownldInfo::SelectedRow() const
{
    const QList<QTreeWidgetItem*> sel = m_list->selectedItems();
    // -1 means that nothing is selected. Stop and show pass it on to the state without testing it.
    return sel.isEmpty() ? -1 : m_list->indexOfTopLevelItem(sel.first());
}

void CQXDownldInfo::StopSelectedFile() { m_state.StopSelectedFile(SelectedRow()); }

void CQXDownldInfo::ShowSelectedFile() { m_state.ShowSelectedFile(SelectedRow()); }

bool CQXDownldInfo::CanActOnRows() const
{
    const QXDownloadInfoHost* host = m_state.GetHost();
    return host && host->IsDownloading();
}

// Spreads one skin over the form, the list, the plot and the clocks. The constructor calls it too,
// so it has to work before the form is shown.
void CQXDownldInfo::ApplySkin(const QXDownloadInfoSkin& skin)
{
    m_skin = skin;
    QPalette pal = palette();
    // A picture takes the place of the plain background colour.
    if (!skin.backgroundPicture.isNull())
        pal.setBrush(QPalette::Window, QBrush(skin.backgroundPicture));
    else
        pal.setColor(QPalette::Window, skin.background);
    pal.setColor(QPalette::WindowText, skin.labelText);
    setPalette(pal);
    QPalette lp = m_list->palette();
    lp.setColor(QPalette::Base, skin.listBackground);
    lp.setColor(QPalette::Text, skin.listText);
    m_list->setPalette(lp);
    m_plot->SetBackColor(skin.plotBackground);
    m_plot->SetBackPicture(skin.plotBackgroundPicture);
    m_plot->SetScaleColor(skin.plotGrid);
    m_plot->SetLineColor(skin.plotLine);
    m_elapsed->SetBackColor(skin.background);
    // The unlit colour equals the background, so unlit segments disappear, outline included.
    m_elapsed->SetColor(skin.background, skin.elapsedDigits);
    m_remaining->SetBackColor(skin.background);
    m_remaining->SetColor(skin.background, skin.remainingDigits);
    LayoutControls();
    update();
}

// The unit and the labels have to be set before the minimum size is worked out, because
// FittingBaseX measures both.
void CQXDownldInfo::ApplyLanguage(const QXViewTexts& texts)
{
    const std::string unit = texts.String(65095, "KB/sec");
    m_state.SetSpeedUnit(unit);
    m_plot->SetYAxisText(QString());
    m_plot->SetXAxisText(Q(texts.String(65190, "Download Speed") + " (" + unit + ")"));
    m_list->setHeaderLabels({Q(texts.String(55482, "File Name")), Q(texts.String(55483, "Size")),
                             Q(texts.String(55484, "Status"))});
    for (const QXTemplateItem& item : QXDownloadInfoLayout::TemplateItems()) {
        // Value fields are passed over here, as the Refresh at the end fills them.
        if (item.kind != QXTemplateKind::Label && item.kind != QXTemplateKind::RightLabel)
            continue;
        if (auto* l = qobject_cast<QLabel*>(GetControl(item.id)))
            l->setText(Q(texts.DialogItem(kDialogId, item.id, item.text)));
    }
    m_showAction->setText(Q(texts.String(65096, "Show File Location")));
    m_stopAction->setText(Q(texts.String(65097, "Abort File Download")));
    // The texts decide the form's unit: it fits them again.
    SyncMinimumSize();
    LayoutControls();
    // Puts the current status into the new language at once, without waiting for the next record.
    Refresh();
}
