#pragma once
// The new-project wizard's data and page order, apart from its widgets:
// which page follows which, the buttons of each page, the default folder
// made from the title, and what the pages take from and give to the
// working copy of the settings.
#include "model/QXProjectSettings.h"

#include <string>

struct QXPrjWizModel {
    enum Page {
        Welcome, WhatToDownload, Title, UrlMethod, StartPage, Import, Login, Folder,
        DefaultOrCustom, CustomOptions, Finish, VideoAddress, VideoInfo, PageCount
    };
    // Buttons of a page, as posted to the sheet.
    enum Buttons { NextOnly = 2, BackNext = 3, BackFinish = 5, BackOnly = 1 };

    QXProjectSettings* settings = nullptr;  // the working copy, edited in place
    std::string browserUrl;
    int urlMethod = 0;         // 0 typed, 1 imported, 2 the Browser tab's address
    int importSource = 0;      // 0 bookmarks file, 1 favorites folder, 2 local file
    int useDefaultOptions = 1;
    int saveAndStart = 0;
    int hideWizard = 0;
    int videoKind = 0;         // 0 website; the video road's pages fill the rest
    std::string videoPageUrl, videoStreamUrl, videoTitle;

    // The page after (direction 2) or before (direction 1) from; -1 where
    // the step is impossible.
    int GoToPage(int from, int direction) const;
    static int ButtonsOf(int page);
    // Buttons of the address pages: Next only with an address.
    static int AddressButtons(const std::string& address);

    // The folder the folder page proposes: the folder itself when set, else
    // lastDir, else the default download folder; then the title (its first
    // 20 characters, with * " < > | : space / and \ as '_') as the last level.
    static std::string DefaultFolder(const std::string& folder, const std::string& title,
                                     const std::string& lastDir, const std::string& fallback);

    // Leaving the address-method page with the Browser tab's address copies it.
    void StoreUrlMethod(int method);
    // The method the address-method page shows (2 only with an address).
    int ShownUrlMethod() const;
};
