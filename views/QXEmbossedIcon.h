#pragma once
// An icon whose disabled pictures are embossed (DrawImageEmbossed) in two
// colours instead of the style's greyed copy; its other modes are the
// base icon's.
#include <QColor>
#include <QIcon>

class QAction;

QIcon QXEmbossedIcon(const QIcon& base, const QColor& front, const QColor& offset);

// The action shows its own icon with disabled pictures embossed in these
// colours. Its own icon is kept on the action, so a later call (new
// colours) starts from it again; an icon set on the action in between
// becomes its own.
void QXEmbossActionIcon(QAction* action, const QColor& front, const QColor& offset);
