/*
 * Converts between skin colour values, Qt colours and palette roles, and reads bitmaps out of a
 * skin. An invalid QColor stands for "no colour named" between ToQColor and ColorOr, and a null
 * QImage stands for any bitmap that couldn't be had, so callers test the result instead of
 * catching an error.
 */
#include "views/QXSkinPalette.h"

#include "platform/CQXSkinMan.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCursor>
#include <QImageReader>

QColor QXSkinPalette::ToQColor(QXColorRef c)
{
    if (c == QX_CLR_DEFAULT || c == QX_CLR_NONE)
        return QColor();
    return QColor(QXRed(c), QXGreen(c), QXBlue(c));
}

QColor QXSkinPalette::ColorOr(QXColorRef c, const QColor& fallback)
{
    const QColor q = ToQColor(c);
    return q.isValid() ? q : fallback;
}

QXColorRef QXSkinPalette::FromQColor(const QColor& c)
{
    // Alpha is dropped, and an invalid colour comes out as black.
    return QXRgb(c.red(), c.green(), c.blue());
}

QXSystemColors QXSkinPalette::SystemColorsOf(const QPalette& p)
{
    QXSystemColors s;
    s[QXSysColor::BtnFace] = FromQColor(p.color(QPalette::Button));
    s[QXSysColor::BtnHighlight] = FromQColor(p.color(QPalette::Light));
    s[QXSysColor::BtnShadow] = FromQColor(p.color(QPalette::Mid));
    s[QXSysColor::BtnText] = FromQColor(p.color(QPalette::ButtonText));
    s[QXSysColor::Light3D] = FromQColor(p.color(QPalette::Midlight));
    s[QXSysColor::Menu] = FromQColor(p.color(QPalette::Window));
    s[QXSysColor::MenuText] = FromQColor(p.color(QPalette::WindowText));
    s[QXSysColor::Highlight] = FromQColor(p.color(QPalette::Highlight));
    s[QXSysColor::HighlightText] = FromQColor(p.color(QPalette::HighlightedText));
    // Taken from the disabled group by name; the other roles use the palette's current group.
    s[QXSysColor::GrayText] = FromQColor(p.color(QPalette::Disabled, QPalette::Text));
    s[QXSysColor::WindowFrame] = FromQColor(p.color(QPalette::Shadow));
    s[QXSysColor::Window] = FromQColor(p.color(QPalette::Base));
    return s;
}

QImage QXSkinPalette::LoadSkinBitmap(const CQXSkinMan& skin, int index, const std::string& path)
{
    if (!CQXSkinMan::GetMemberName(index))
        return QImage();
    // Override cursors need a QApplication, so a program with a plainer application object, or
    // none, loads the picture without one.
    const bool wait = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so every path from here has to reach the restore below; an
    // early return would leave the wait cursor on.
    QImage image;
    std::string bytes;
    if (skin.ReadSkinMember(index, bytes, path)) {
        QByteArray data = QByteArray::fromStdString(bytes);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "BMP");
        // The size is asked for before the pixels are decoded, so an oversized picture is turned
        // down without memory being set aside for it.
        const QSize size = reader.size();
        if (size.isValid() && size.width() <= kMaxBitmapSide && size.height() <= kMaxBitmapSide)
            image = reader.read();
    }
    if (wait)
        QApplication::restoreOverrideCursor();
    return image;
}

QImage QXSkinPalette::LoadSkinPreview(const CQXSkinMan& skin, const std::string& path)
{
    return LoadSkinBitmap(skin, CQXSkinMan::kPreview, path);
}
