#pragma once
// The 47 pictures of the contents tree, by image number: theme icons, and
// for downloaded pages (2 to 9) a page drawn closed and open in one of four
// colours, by the page's depth.
#include <QColor>
#include <QIcon>

#include <vector>

std::vector<QIcon> QxMakeTreeIcons();
// The page picture of depth colour 0..3, closed or open.
QIcon QxDepthPageIcon(int colour, bool open);
QColor QxDepthPageColor(int colour);
