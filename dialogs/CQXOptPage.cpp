/*
 * Base of the option pages: names the page after its dialog id and opens links for it through the
 * services.
 */
#include "dialogs/CQXOptPage.h"

CQXOptPage::CQXOptPage(int dialogId, const QXOptionsServices* services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("dlg_%1").arg(dialogId));
}

void CQXOptPage::OpenLink(int stringId) const
{
    const std::string url = LoadUiString(stringId);
    // rfind from position 0 can match only at the start, so this is a prefix test, and it is
    // case-sensitive.
    if (Services().openUrl && (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0))
        Services().openUrl(url);
}
