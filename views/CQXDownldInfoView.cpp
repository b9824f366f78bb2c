/*
 * Wraps the download form in a frameless scroll area and forwards status records, row commands,
 * skin and language to it. Setting a document builds a new host, which the view owns and the form
 * only points to. The scroll bar policy is worked out again when the scroll area is resized or
 * shown and when the form reports a new least size.
 */
#include "views/CQXDownldInfoView.h"

#include "views/CQXDownldInfo.h"
#include "views/QXDocDownloadInfoHost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

CQXDownldInfoView::CQXDownldInfoView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_form = new CQXDownldInfo;
    m_scroll->setWidget(m_form);
    layout->addWidget(m_scroll);
    m_scroll->installEventFilter(this);
    connect(m_form, &CQXDownldInfo::MinimumSizeChanged, this, &CQXDownldInfoView::SyncScrollBars);
}

bool CQXDownldInfoView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        SyncScrollBars();
    return QWidget::eventFilter(watched, event);
}

// The scroll area alone keeps bars from a passing size (a window growing to
// its first size) when the form fits again: they are switched off outright
// while it fits.
void CQXDownldInfoView::SyncScrollBars()
{
    // maximumViewportSize is the room without bars, so bars now showing can't sway the result.
    // With room 400x300 and a least size of 380x310 the height fails, and both bars become
    // as-needed.
    const QSize room = m_scroll->maximumViewportSize();
    const QSize least = m_form->minimumSize();
    const bool fits = least.width() <= room.width() && least.height() <= room.height();
    const Qt::ScrollBarPolicy policy = fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    if (m_scroll->verticalScrollBarPolicy() == policy && m_scroll->horizontalScrollBarPolicy() == policy)
        return;
    m_scroll->setVerticalScrollBarPolicy(policy);
    m_scroll->setHorizontalScrollBarPolicy(policy);
    // Sent, not posted, so the scroll area works out its bars under the new policy before this
    // returns.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
}

CQXDownldInfoView::~CQXDownldInfoView()
{
    // The form goes before the host it points to.
    delete m_scroll;
}

void CQXDownldInfoView::SetDocument(CQXDoc* doc)
{
    // The form gets the new host before the move destroys the old one, so it is never left
    // pointing at a deleted host. A null document gives it a null host.
    auto host = doc ? std::make_unique<QXDocDownloadInfoHost>(doc) : nullptr;
    m_form->SetHost(host.get());
    m_host = std::move(host);
}

int CQXDownldInfoView::OnDownloadStatus(const QXDownloadStatus* records, std::size_t count)
{
    m_form->OnDownloadStatus(records, count);
    return 1;
}

void CQXDownldInfoView::OnStopSelectedFile() { m_form->StopSelectedFile(); }

void CQXDownldInfoView::OnShowSelectedFile() { m_form->ShowSelectedFile(); }

bool CQXDownldInfoView::CanActOnSelectedFile() const { return m_form->CanActOnRows(); }

void CQXDownldInfoView::ApplySkin(const QXDownloadInfoSkin& skin) { m_form->ApplySkin(skin); }

void CQXDownldInfoView::ApplyLanguage(const QXViewTexts& texts) { m_form->ApplyLanguage(texts); }
