#pragma once
// Scripts run inside the hidden parser page (the page's own world, so that
// its handlers can call the page's functions).
//   Guard: installed before any script of the page runs. Every navigation
//     the page starts and every window it opens is recorded, never followed:
//     into the capture list while the walk runs a script, else into the
//     list of late links.
//   Walk: visits every element in document order and returns, as JSON, the
//     title, one record per element that gave links, the late links, the
//     last login form, and the page's script texts when a javascript: link
//     opened an address without naming a target.
//   Submit login: fills and submits one walked form.
//   Apply: writes new link values into the walked elements and returns the
//     document's HTML.
#include <QString>

const QString& QXGuardScript();
// analyse: run javascript: links; events: run the elements' event handlers;
// login: note the last form with a password input.
QString QXWalkScript(bool analyse, bool events, bool login);
// argumentsJson: JSON array of [element index, user, password].
QString QXSubmitLoginScript(const QString& argumentsJson);
// writes: JSON array of [element index, value, target].
QString QXApplyScript(const QString& writesJson);
// Bumps a counter once the page's zero-delay timers have run.
const QString& QXSettleScript();
