/*
 * Counts each language change before signalling it, through one shared hub.
 */
#include "dialogs/QXLanguageHub.h"

QXLanguageHub& QXLanguageHub::Instance()
{
    static QXLanguageHub hub;
    return hub;
}

void QXLanguageHub::Notify()
{
    ++m_changes;
    emit LanguageChanged();
}
