/*
 * Computes the wizard's page order and button sets from its arguments alone, keeping no state.
 */
#include "dialogs/QXConnWizModel.h"

int QXConnWizModel::GoToPage(int from, int direction, int connType)
{
    const bool next = direction == Next;
    switch (from) {
    case Kind:
        if (!next)
            return -1;
        return connType == 1 ? DialUp : connType == 2 ? Finish : Proxy;
    case DialUp:
    case Proxy:
        return next ? Finish : Kind;
    case Finish:
        if (next)
            return -1;
        // Mirrors the choice made at Kind, so Back retraces the way: type 2 goes Kind, Finish,
        // Kind.
        return connType == 1 ? DialUp : connType == 2 ? Kind : Proxy;
    default:
        return -1;
    }
}

int QXConnWizModel::ButtonsOf(int page)
{
    return page == Kind ? NextOnly : page == Finish ? BackFinish : BackNext;
}
