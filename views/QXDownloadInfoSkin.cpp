#include "views/QXDownloadInfoSkin.h"

QXDownloadInfoSkin QXDownloadInfoSkin::Default(const QPalette& palette)
{
    QXDownloadInfoSkin s;
    s.background = palette.color(QPalette::Button);
    s.labelText = palette.color(QPalette::ButtonText);
    s.listBackground = palette.color(QPalette::Base);
    s.listText = palette.color(QPalette::ButtonText);
    return s;
}
