#pragma once
// The connection wizard's page order apart from its widgets: the dial-up
// page only for a modem, the proxy page only for a direct connection,
// neither for the system's settings.
struct QXConnWizModel {
    enum Page { Kind, DialUp, Proxy, Finish, PageCount };
    enum Buttons { NextOnly = 2, BackNext = 3, BackFinish = 5 };
    enum Direction { Back = 1, Next = 2 };

    // The page after (Next) or before (Back) from; -1 where there is none.
    static int GoToPage(int from, int direction, int connType);
    static int ButtonsOf(int page);
};
