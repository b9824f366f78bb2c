#pragma once
// Gives the new-project wizard its video road: the address page and the
// video-information page over a small browser out of sight. Null timeoutMs
// keeps the default time-out of a page that never finishes loading.
void InstallWizardVideoPages(int timeoutMs = 0);
void RemoveWizardVideoPages();
