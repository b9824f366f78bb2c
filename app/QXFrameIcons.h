#pragma once
// Icons of the frame's commands and windows: the freedesktop icon theme
// (QIcon::fromTheme) with small SVG pictures of our own (res/icons) where
// the theme has none.
#include <QIcon>

// The icon of a command id; a null icon when the command has none.
QIcon QXCommandIcon(int id);
// Icon resources: 263 the program, 264/265 the tray's two pictures, 283 to
// 285 the panes, 208/209 the Browser and Download Info tabs.
QIcon QXResourceIcon(int id);
// Makes sure a theme is set (the off-screen and bare X platforms have none).
void QXInitIconTheme();
