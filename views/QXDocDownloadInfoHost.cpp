/*
 * Forwards each request to the CQXDoc given at construction and stores no answers, so the view
 * gets the document's present state; the pointer has to be valid at each call.
 */
#include "views/QXDocDownloadInfoHost.h"

#include "model/CQXDoc.h"

int QXDocDownloadInfoHost::GetFileLimit() const
{
    return m_doc->GetTreeFileLimitOn() ? m_doc->GetTreeMaxFiles() : 0;
}

std::string QXDocDownloadInfoHost::GetDefaultPageName() const { return m_doc->GetDefaultFileName(); }

int QXDocDownloadInfoHost::GetDownloadSpeed() const { return m_doc->GetSpeedPriority(); }

void QXDocDownloadInfoHost::SetDownloadSpeed(int speed) { m_doc->SetSpeedPriority(speed); }

bool QXDocDownloadInfoHost::IsDownloading() const { return m_doc->IsDownloading(); }

void QXDocDownloadInfoHost::AbortConnection(int slot) { m_doc->AbortConnection(slot); }

void QXDocDownloadInfoHost::ShowFile(const std::string& url) { m_doc->ShowNode(url); }
