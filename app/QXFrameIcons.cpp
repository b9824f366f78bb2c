/*
 * Turns command ids and icon resource numbers into icons, from the desktop theme or from built-in
 * SVG files. QXInitIconTheme registers the built-in files and sets the theme names, so it has to
 * run before the first lookup. The two lookups then load a built-in file directly or leave the
 * choice to FromThemeOr.
 */
#include "app/QXFrameIcons.h"

#include "ui/QXCommandIds.h"

#include <QDir>

namespace {

// Each row of the table sets just one of the two pointers: a theme name, or a built-in file for
// pictures that should look the same under every theme.
struct IconRow {
    int id;
    const char* theme;
    const char* fallback;   // resource in res/icons, or null
};

constexpr IconRow kCommandIcons[] = {
    {ID_QX_FILE_NEW, "document-new", nullptr},
    {ID_QX_FILE_OPEN, "document-open", nullptr},
    {ID_QX_CLOSE_PROJECT, "window-close", nullptr},
    {ID_QX_FILE_SAVE, "document-save", nullptr},
    {ID_QX_FILE_SAVE_AS, "document-save-as", nullptr},
    {ID_QX_FILE_PRINT, "document-print", nullptr},
    {ID_QX_PRINT_WEB_SITE, "document-print", nullptr},
    {ID_QX_FILE_PAGE_SETUP, "document-page-setup", nullptr},
    {ID_QX_EXPORT_PROJECT, "document-send", nullptr},
    {ID_QX_DELETE_PROJECT, "edit-delete", nullptr},
    {ID_QX_APP_EXIT, "application-exit", nullptr},
    {ID_QX_EDIT_CUT, "edit-cut", nullptr},
    {ID_QX_EDIT_COPY, "edit-copy", nullptr},
    {ID_QX_EDIT_PASTE, "edit-paste", nullptr},
    {ID_QX_EDIT_FIND, "edit-find", nullptr},
    {ID_QX_PROGRAM_OPTIONS, "preferences-system", nullptr},
    {ID_QX_SCHEDULE, "x-office-calendar", nullptr},
    {ID_QX_START_DOWNLOAD, nullptr, ":/qx/icons/start-download.svg"},
    {ID_QX_PAUSE_DOWNLOAD, nullptr, ":/qx/icons/pause-download.svg"},
    {ID_QX_STOP_DOWNLOAD, nullptr, ":/qx/icons/stop-download.svg"},
    {ID_QX_PREVIEW, "document-print-preview", nullptr},
    {ID_QX_BROWSE_FILES, "folder", nullptr},
    {ID_QX_PROJECT_SETTINGS, "document-properties", nullptr},
    {ID_QX_SHOW_CONTENTS, "view-list", nullptr},
    {ID_QX_NODE_PROPERTIES, "document-properties", nullptr},
    {ID_QX_CONVERT_LINKS, nullptr, ":/qx/icons/convert-links.svg"},
    {ID_QX_GO_TO, "go-jump", nullptr},
    {ID_QX_WORK_OFFLINE, "network-offline", nullptr},
    {ID_QX_GO_BACK, "go-previous", nullptr},
    {ID_QX_GO_FORWARD, "go-next", nullptr},
    {ID_QX_STOP_BROWSING, "process-stop", nullptr},
    {ID_QX_REFRESH_VIEW, "view-refresh", nullptr},
    {ID_QX_SHOW_REPORT, "text-x-generic", nullptr},
    {ID_QX_FIND_IN_CONTENTS, "edit-find-replace", nullptr},
    {ID_QX_ADD_FOLDER, "folder-new", nullptr},
    {ID_QX_ADD_LINK, "list-add", nullptr},
    {ID_QX_DELETE_NODE, "list-remove", nullptr},
    {ID_QX_HELP_FINDER, "help-browser", nullptr},
    {ID_QX_APP_ABOUT, "help-about", nullptr},
};

// A null theme gives the built-in file alone, and a theme name without a fallback ends at
// generic.svg. So ID_QX_EDIT_CUT shows generic.svg when no theme has edit-cut, while
// ID_QX_STOP_DOWNLOAD uses its own file whatever the theme.
QIcon FromThemeOr(const char* theme, const char* fallback)
{
    QIcon fb = fallback ? QIcon(QString::fromLatin1(fallback)) : QIcon();
    if (!theme)
        return fb;
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(theme), fb);
    if (icon.isNull() && !fallback)
        icon = QIcon(QStringLiteral(":/qx/icons/generic.svg"));
    return icon;
}

} // namespace

void QXInitIconTheme()
{
    // Needed when the resources are linked in from a static library, where the linker can drop
    // their automatic registration. The macro must stand outside any namespace.
    Q_INIT_RESOURCE(icons);
    const QString name = QIcon::themeName();
    // An empty name or plain hicolor, the base theme, counts as no theme set. Any other name is
    // the desktop's choice and stays.
    if (name.isEmpty() || name == QLatin1String("hicolor"))
        if (QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists())
            QIcon::setThemeName(QStringLiteral("Adwaita"));
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

QIcon QXCommandIcon(int id)
{
    for (const IconRow& r : kCommandIcons)
        if (r.id == id)
            return FromThemeOr(r.theme, r.fallback);
    return QIcon();
}

QIcon QXResourceIcon(int id)
{
    // 283 to 285 pass no fallback and so end at generic.svg inside FromThemeOr; 208 names that
    // file itself, with the same result.
    switch (id) {
    case 263:
    case 264: return QIcon(QStringLiteral(":/qx/icons/quarrydex.svg"));
    case 265: return QIcon(QStringLiteral(":/qx/icons/quarrydex-busy.svg"));
    case 283: return FromThemeOr("folder", nullptr);
    case 284: return FromThemeOr("view-list", nullptr);
    case 285: return FromThemeOr("text-x-generic", nullptr);
    case 208: return FromThemeOr("web-browser", ":/qx/icons/generic.svg");
    case 209: return QIcon(QStringLiteral(":/qx/icons/start-download.svg"));
    default: return QIcon();
    }
}
