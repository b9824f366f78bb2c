#include "views/CQXDownldInfoView.h"

#include "views/CQXDownldInfo.h"
#include "views/QXDocDownloadInfoHost.h"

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
}

CQXDownldInfoView::~CQXDownldInfoView()
{
    // The form goes before the host it points to.
    delete m_scroll;
}

void CQXDownldInfoView::SetDocument(CQXDoc* doc)
{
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
