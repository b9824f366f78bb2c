#pragma once
// An icon whose disabled pictures are embossed (DrawImageEmbossed) in two
// colours instead of the style's greyed copy; its other modes are the
// base icon's.
#include <QColor>
#include <QIcon>

QIcon QXEmbossedIcon(const QIcon& base, const QColor& front, const QColor& offset);
