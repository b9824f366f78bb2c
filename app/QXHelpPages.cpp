/*
 * Writes the built-in help pages into the data folder and opens one of them in the external
 * browser. ShowHelpTopic runs the whole path: it writes the pages, checks the index file, turns
 * the topic into an address and starts the browser. The pages are written again on each showing,
 * so they follow a change of language. A browser that fails after its start is reported through a
 * NoBrowserRelay, which the waiting thread and the UI thread share.
 */
#include "app/QXHelpPages.h"

#include "app/CQXApp.h"
#include "app/QXWelcomePages.h"
#include "dialogs/QXTextTranslator.h"
#include "offline/ReportText.h"
#include "platform/AppServices.h"
#include "platform/QXExternalBrowser.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <sys/stat.h>

#include <memory>
#include <mutex>

namespace {

struct Topic { int id; const char* page; };
// Paths are relative to the folder of index.htm, and the part after # is an anchor in the page.
// Topics may share a page: 0x30001 to 0x30007 all open program_options_dlg.htm at different
// anchors.
constexpr Topic kTopics[] = {
    {0x30000, "html/program_options.htm"},
    {0x30001, "html/program_options_dlg.htm#hid_dlg_programoptions_page1"},
    {0x30002, "html/program_options_dlg.htm#hid_dlg_programoptions_page2_1"},
    {0x30003, "html/program_options_dlg.htm#hid_dlg_programoptions_page2_2"},
    {0x30004, "html/program_options_dlg.htm#hid_dlg_programoptions_page3"},
    {0x30005, "html/program_options_dlg.htm#hid_dlg_programoptions_page4"},
    {0x30006, "html/program_options_dlg.htm#hid_dlg_programoptions_page5"},
    {0x30007, "html/program_options_dlg.htm#hid_dlg_programoptions_page6"},
    {0x30100, "html/project_settings.htm"},
    {0x30101, "html/project_settings_dlg.htm#hid_dlg_projectsettings_page1"},
    {0x30102, "html/project_settings_dlg.htm#hid_dlg_projectsettings_page2"},
    {0x30103, "html/project_settings_dlg.htm#hid_dlg_projectsettings_page3"},
    {0x30104, "html/project_settings_dlg.htm#hid_dlg_projectsettings_page4_1"},
    {0x30105, "html/project_settings_dlg.htm#hid_dlg_projectsettings_page4_2"},
    {0x30106, "html/project_settings_dlg.htm#hid_dlg_projectsettings_page4_3"},
    {0x30107, "html/project_settings_dlg.htm#hid_dlg_projectsettings_page4_4"},
    {0x30108, "html/project_settings_dlg.htm#hid_dlg_projectsettings_page4_5"},
    {0x30109, "html/project_settings_dlg.htm#hid_dlg_projectsettings_page5"},
    {0x30120, "html/import_address.htm#hid_url_import_ie"},
    {0x30121, "html/import_address.htm#hid_url_import_ns"},
    {0x30200, "html/download_info_window.htm"},
    {0x30220, "html/scheduler_window.htm"},
    {0x30240, "html/url_filter_window.htm"},
    {0x30260, "html/download_type.htm"},
    {0x30280, "html/find_window.htm"},
    {0x30290, "html/node_properties.htm"},
    {0x30291, "html/website_properties_window.htm"},
    {0x30300, "html/new_project_wizard.htm"},
    {0x30400, "html/connection_wizard.htm"},
    {0x30500, "html/copy_project_wizard.htm"},
};

// The final slash counts: WriteHelpPages cuts this many characters off a resource path and needs a
// relative name without a leading slash.
constexpr const char* kResourceRoot = ":/qx/help/";

// Carries a browser's early failure to the UI thread while its target lives.
struct NoBrowserRelay {
    // Guards target, which is cleared when the object is destroyed and read from the browser's
    // callback.
    std::mutex lock;
    QObject* target = nullptr;
    // Null when the target is qApp; the message box then opens without a parent.
    QPointer<QWidget> parent;
};

} // namespace

// Replaces only the text between the tags, so attributes and addresses stay as they are. In "Find
// - Quarrydex Help" the parts "Find" and "Quarrydex Help" are looked up separately and joined
// again; a part without a translation is kept. Text that holds a nested tag does not match and is
// copied unchanged.
QString QXHelpPages::LocalizeHelpPage(const QString& html) {
    // The text of a title, heading or link, part by part ("Find - Quarrydex Help").
    static const QRegularExpression element(QStringLiteral("(<(title|h1|h2|a)\\b[^>]*>)([^<]+)(</\\2>)"));
    static const QString separator = QStringLiteral(" - ");
    QString out;
    qsizetype last = 0;
    for (auto it = element.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QStringList parts = m.captured(3).split(separator);
        for (QString& part : parts)
            if (const QString language = QXTextTranslator::Lookup(part); !language.isEmpty())
                part = language.toHtmlEscaped();
        // Copies from the end of the previous text up to this one, which takes in the previous
        // closing tag and this opening tag.
        out += html.mid(last, m.capturedStart(3) - last) + parts.join(separator);
        last = m.capturedEnd(3);
    }
    return out + html.mid(last);
}

const char* QXHelpPages::TopicPage(int topicId) {
    for (const Topic& t : kTopics)
        if (t.id == topicId) return t.page;
    return nullptr;
}

// An empty folder gives the relative path "_QXhelp/index.htm", which would depend on the working
// directory.
std::string QXHelpPages::GetHelpFilePath(const std::string& appDataDir) {
    std::string d = appDataDir;
    if (!d.empty() && d.back() != '/') d += '/';
    return d + "_QXhelp/index.htm";
}

bool QXHelpPages::WriteHelpPages(const std::string& appDataDir) {
    const std::string index = GetHelpFilePath(appDataDir);
    // Keeps the final slash, so names can be appended. The results of mkdir are ignored because
    // the folders may exist already. Only these two levels are made, so pages in another subfolder
    // would need a mkdir of their own.
    const std::string dir = index.substr(0, index.rfind('/') + 1);
    ::mkdir(dir.c_str(), 0700);
    ::mkdir((dir + "html").c_str(), 0700);
    QXWelcomePages::InitResources();
    QDirIterator it(QString::fromLatin1(kResourceRoot), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString res = it.next();
        const QString rel = res.mid(int(std::char_traits<char>::length(kResourceRoot)));
        const QString target = QString::fromStdString(dir) + rel;
        QFile in(res);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        QByteArray data = in.readAll();
        // Other files are copied byte for byte, since a pass through UTF-8 text could damage
        // pictures.
        if (rel.endsWith(QLatin1String(".htm")))
            data = LocalizeHelpPage(QString::fromUtf8(data)).toUtf8();
        // QSaveFile puts the new page in place only at commit, so a failed write leaves the older
        // page whole.
        QSaveFile out(target);
        if (out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit())
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return FileExists(index);
}

std::string QXHelpPages::TopicAddress(const std::string& helpFile, int topicId, int kind) {
    const std::string url = QUrl::fromLocalFile(QString::fromStdString(helpFile)).toString().toStdString();
    if (kind != kKindTopic) return url;
    const char* page = TopicPage(topicId);
    if (!page) return url;
    const std::string base = url.substr(0, url.rfind('/') + 1);
    return base + page;
}

void QXHelpPages::ReportNoBrowser(const std::string& helpFile, QWidget* parent) {
    QMessageBox::warning(parent, QStringLiteral("Quarrydex"),
                         QString::fromStdString(FillUiFormat(LoadUiString(59740), {helpFile})));
}

bool QXHelpPages::ShowHelpTopic(int topicId, int kind, QWidget* parent) {
    CQXApp* app = GetApp();
    const std::string appData = app ? app->GetAppDataDir() : std::string();
    if (!appData.empty()) WriteHelpPages(appData);
    const std::string file = GetHelpFilePath(appData);
    if (appData.empty() || !FileExists(file)) {
        QMessageBox::critical(parent, QStringLiteral("Quarrydex"),
                              QString::fromStdString(LoadUiString(65446)).replace(QStringLiteral("%s"), QString::fromStdString(file)));
        return false;
    }
    // A launcher that finds no browser ends with an error at once; its
    // report comes from the waiting thread while the relay still lives.
    auto relay = std::make_shared<NoBrowserRelay>();
    // The report needs a receiver on the UI thread; without a parent the application object
    // serves.
    relay->target = parent ? static_cast<QObject*>(parent) : qApp;
    relay->parent = parent;
    // Taking the lock here makes the destruction wait for a callback that is just posting, so the
    // target cannot vanish between the test and invokeMethod.
    QObject::connect(relay->target, &QObject::destroyed, [relay] {
        std::lock_guard<std::mutex> lock(relay->lock);
        relay->target = nullptr;
    });
    // The callback can run after this method has returned, so it holds the relay and the path by
    // value.
    const bool started = OpenUrlInBrowser(TopicAddress(file, topicId, kind), [relay, file](int) {
        std::lock_guard<std::mutex> lock(relay->lock);
        // The call is queued, so the message box opens on the target's thread and not under the
        // lock.
        if (relay->target)
            QMetaObject::invokeMethod(relay->target, [relay, file] { ReportNoBrowser(file, relay->parent); },
                                      Qt::QueuedConnection);
    });
    // A browser that could not be started at all is known here and reported directly, without the
    // relay.
    if (!started)
        ReportNoBrowser(file, parent);
    return started;
}
