/*
 * Shows web pages, local copies and generated error pages in one widget with an address bar, a
 * find field and bookmarks. The web pane is made on first need: Navigate, ShowHtml and ShowNode go
 * through EnsureBrowser, while the simpler commands do nothing as long as m_pane is null. The pane
 * reports back through hooks that update the address text, the Stop button and page recording.
 * Settings made before the pane exists are kept in members and handed over when it is created.
 * Node data is read under the document's tree lock and copied out before a page is shown.
 */
#include "browser/CBrowserView.h"

#include "browser/QXBrowserAddress.h"
#include "browser/QXBrowserRuntime.h"
#include "browser/QXDeferredIcon.h"
#include "browser/QXOfflineErrorPage.h"
#include "browser/QXWebEngine.h"
#include "dialogs/CQXBkmark.h"
#include "dialogs/CQXBrwWarning.h"
#include "dialogs/CQXVideoDownloadDlg.h"
#include "extract/CQXVideoParser.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <mutex>

namespace {
// Addresses are inserted at the top, so once the list is full a new one pushes out the last.
constexpr int kMaxAddresses = 25;

// The folder of the project's copy.
QString CopyFolderOf(CQXDoc* doc)
{
    // The document's current folder comes first and the download folder of its settings is the
    // fallback. The result is empty without a document or when neither is set.
    if (!doc)
        return {};
    std::string folder = doc->GetCurrentFolder();
    if (folder.empty())
        folder = doc->GetSettings().downloadFolder;
    return QString::fromStdString(folder);
}

constexpr double kZoomStep = 0.1;
}

CBrowserView::CBrowserView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("browserView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolbar();
    layout->addWidget(m_toolbar);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("browserFind"));
    m_find->setPlaceholderText(tr("Find in page"));
    m_find->setClearButtonEnabled(true);
    m_find->hide();
    connect(m_find, &QLineEdit::returnPressed, this, [this] { FindText(m_find->text(), false); });
    layout->addWidget(m_find);
    m_stack = new QStackedWidget(this);
    // Stands in the stack until EnsureBrowser adds the pane's widget and makes it the current one.
    m_placeholder = new QLabel(tr("Browser"), m_stack);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setEnabled(false);
    m_stack->addWidget(m_placeholder);
    layout->addWidget(m_stack, 1);
    // A browser that is switched off or failed is told at once.
    if (!IsBrowserReady())
        WarnNoBrowser();
}

CBrowserView::~CBrowserView()
{
    // Pages go before the profile they belong to.
    m_pane.reset();
}

void CBrowserView::CreateToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("browserToolBar"));
    // Makes a toolbar action with its icon, object name and handler, and returns it so that
    // callers can disable it or give it a shortcut.
    auto add = [this](const char* icon, QStyle::StandardPixmap fallback, const QString& text,
                      const char* name, std::function<void()> f) {
        // Made when first shown; the style's picture only when the theme has none.
        const QString themed = QLatin1String(icon);
        // The lambda runs after add has returned, so it holds the theme name and the fallback by
        // value.
        QAction* a = m_toolbar->addAction(QXDeferredIcon::Make([this, themed, fallback] {
                                              return QIcon::hasThemeIcon(themed) ? QIcon::fromTheme(themed)
                                                                                 : style()->standardIcon(fallback);
                                          }),
                                          text);
        // SetLoading looks up the Stop action by this name; a name changed in one place only would
        // leave Stop disabled.
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, std::move(f));
        return a;
    };
    add("go-previous", QStyle::SP_ArrowBack, tr("Back"), "actBack", [this] { GoBack(); });
    add("go-next", QStyle::SP_ArrowForward, tr("Forward"), "actForward", [this] { GoForward(); });
    // Enabled only while a page loads, so an idle view shows nothing to stop.
    add("process-stop", QStyle::SP_BrowserStop, tr("Stop"), "actStop", [this] { StopLoading(); })->setEnabled(false);
    add("view-refresh", QStyle::SP_BrowserReload, tr("Refresh"), "actRefresh", [this] { Refresh(); });
    m_address = new QComboBox(m_toolbar);
    m_address->setObjectName(QStringLiteral("browserAddress"));
    m_address->setEditable(true);
    // RememberAddress alone fills the list. With another policy the box would also insert typed
    // text by itself, including text that gives no valid address.
    m_address->setInsertPolicy(QComboBox::NoInsert);
    m_address->setMaxCount(kMaxAddresses);
    m_address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_address->lineEdit()->setPlaceholderText(tr("Address"));
    connect(m_address->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { NavigateText(m_address->currentText()); });
    // activated is emitted for a choice by the user, not for setCurrentIndex, so RememberAddress
    // does not start a second navigation.
    connect(m_address, &QComboBox::activated, this, [this](int i) { NavigateText(m_address->itemText(i)); });
    m_toolbar->addWidget(m_address);
    add("go-jump", QStyle::SP_CommandLink, tr("Go"), "actGo", [this] { NavigateText(m_address->currentText()); });
    // A braced list is evaluated from left to right, so this is also the order of the buttons in
    // the toolbar.
    const std::pair<QAction*, QKeySequence> keys[] = {
        {add("zoom-in", QStyle::SP_ArrowUp, tr("Zoom In"), "actZoomIn", [this] { ZoomIn(); }), QKeySequence::ZoomIn},
        {add("zoom-out", QStyle::SP_ArrowDown, tr("Zoom Out"), "actZoomOut", [this] { ZoomOut(); }),
         QKeySequence::ZoomOut},
        {add("zoom-original", QStyle::SP_DialogResetButton, tr("Actual Size"), "actZoomReset",
             [this] { ZoomReset(); }),
         QKeySequence(Qt::CTRL | Qt::Key_0)},
        {add("edit-find", QStyle::SP_FileDialogContentsView, tr("Find"), "actFind", [this] { ShowFindBar(); }),
         QKeySequence::Find}};
    for (const auto& [action, key] : keys) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    m_bookmarks = new QMenu(tr("Bookmarks"), this);
    m_bookmarks->setObjectName(QStringLiteral("browserBookmarks"));
    // Bookmark files are looked for when the menu first opens. BuildBookmarksMenu leaves at least
    // one entry, so later openings do not search again.
    connect(m_bookmarks, &QMenu::aboutToShow, this, [this] {
        if (m_bookmarks->isEmpty())
            BuildBookmarksMenu();
    });
    auto* button = new QToolButton(m_toolbar);
    button->setObjectName(QStringLiteral("actBookmarks"));
    button->setIcon(QXDeferredIcon::Make([this] {
        return QIcon::fromTheme(QStringLiteral("bookmarks"), style()->standardIcon(QStyle::SP_DirIcon));
    }));
    button->setToolTip(tr("Bookmarks"));
    button->setMenu(m_bookmarks);
    button->setPopupMode(QToolButton::InstantPopup);
    m_toolbar->addWidget(button);
}

bool CBrowserView::IsBrowserReady() const { return QXBrowserRuntime::IsAvailable(); }

// Creates the pane on the first successful call and returns at once afterwards. A failure is not
// remembered, so the next call tries again, while the warning is given only once.
bool CBrowserView::EnsureBrowser()
{
    if (m_pane)
        return true;
    QXWebEngine* engine = QXBrowserRuntime::Engine();
    QXWebPane::Hooks hooks;
    // Each request is counted, also a refused one. It is let through only in mode 1 and with a
    // valid address.
    hooks.popup = [this](const QUrl& url) {
        ++m_popups;
        return m_popupMode == 1 && url.isValid();
    };
    // Working offline, a page never reaches the web: an address it opens
    // shows its offline error page instead.
    hooks.navigation = [this](const QUrl& url, bool mainFrame) {
        // Three cases pass: working online, an address that is not on the web, and an error
        // address. Without the last one the error page could itself be refused.
        if (!CQXDoc::IsWorkOffline() || !QXBrowserAddress::IsWebAddress(url) || QXBrowserAddress::IsErrorAddress(url))
            return true;
        // A refused subframe is just left out; only a refused main page is replaced by the error
        // page.
        if (mainFrame) {
            const QString address = url.toString(QUrl::FullyEncoded);
            // Put off to the next turn of the event loop, so that no new page is loaded from
            // inside the pane's own navigation decision. The address is held by value because url
            // is gone by then, and the call is dropped if the view is destroyed first.
            QTimer::singleShot(0, this, [this, address] { ShowErrorPage(GetCurrentDoc(), address); });
        }
        return false;
    };
    hooks.urlChanged = [this](const QUrl& url) { OnUrlChanged(url); };
    hooks.loadStarted = [this] { SetLoading(true); };
    hooks.loadFinished = [this](bool ok) {
        SetLoading(false);
        emit LoadFinished(ok);
        // While recording, each page that loads successfully is recorded without a question; the
        // question is asked only when recording is switched on.
        if (ok && m_recording)
            RecordShownPage(false);
    };
    m_pane = engine ? engine->CreatePane(m_stack, std::move(hooks)) : nullptr;
    if (!m_pane) {
        WarnNoBrowser();
        return false;
    }
    // SetLocalRoot and SetWelcomePage may have been called before there was a pane, so their
    // stored values are applied now.
    m_pane->SetLocalRoot(m_localRoot);
    if (!m_welcomePath.isEmpty())
        m_pane->SetOwnPagesRoot(QFileInfo(m_welcomePath).absolutePath());
    m_stack->addWidget(m_pane->Widget());
    m_stack->setCurrentWidget(m_pane->Widget());
    return true;
}

QWidget* CBrowserView::WebView() const { return m_pane ? m_pane->Widget() : nullptr; }

// Warns once per view. The dialog waits for the event loop because the constructor calls this too,
// and a modal dialog must not run inside it.
void CBrowserView::WarnNoBrowser()
{
    if (m_warned)
        return;
    m_warned = true;
    QTimer::singleShot(0, this, [this] { ShowBrowserWarning(); });
}

void CBrowserView::ShowBrowserWarning()
{
    // The bit of the hidden-warnings option that stands for this dialog. It is set only when the
    // dialog is accepted with the box ticked, and no dialog appears from then on.
    constexpr int kBrowserWarningBit = 1;
    if (GetOptHideWarnings() & kBrowserWarningBit)
        return;
    CQXBrwWarning dialog(window());
    dialog.m_dontShow = 0;
    if (dialog.exec() == QDialog::Accepted && dialog.m_dontShow)
        AddOptHideWarnings(kBrowserWarningBit);
}

int CBrowserView::RunXparser(const QXXparseRequest& request)
{
    // The service is made for the first request and reused for later ones. Without an engine the
    // result is 0 and a later request tries again.
    if (!m_parseService) {
        QXWebEngine* engine = QXBrowserRuntime::Engine();
        if (!engine)
            return 0;
        m_parseService = engine->CreateParseService(this);
    }
    return m_parseService->Serve(request);
}

// True means that loading was started or an error page shown, not that the page has arrived;
// LoadFinished reports that.
bool CBrowserView::Navigate(const QUrl& url)
{
    if (!url.isValid() || !EnsureBrowser())
        return false;
    // Internal error addresses never leave the program.
    if (QXBrowserAddress::IsErrorAddress(url))
        return ShowErrorPage(GetCurrentDoc(), QXBrowserAddress::AddressOfErrorUrl(url));
    // Local files: those of the open project's copy (its project may have
    // changed since the last one was shown).
    if (url.isLocalFile()) {
        // Without a folder the root set earlier stays in force.
        if (const QString folder = CopyFolderOf(GetCurrentDoc()); !folder.isEmpty())
            SetLocalRoot(folder);
    }
    m_pane->Load(url);
    return true;
}

// Builds the page from the node's present state. An address unknown to the document, or no
// document at all, leaves node null, and NodeBits is called all the same.
bool CBrowserView::ShowErrorPage(CQXDoc* doc, const QString& address)
{
    int bits = 0, reason = 0;
    {
        const std::string url = address.toStdString();
        // Declared outside the if, so that the lock taken there still holds while NodeBits reads
        // the node. A lock local to the if would be released too early. It is free again before
        // the page is built.
        std::unique_lock<std::recursive_mutex> g;
        CQXDocNode* node = nullptr;
        if (doc) {
            g = std::unique_lock<std::recursive_mutex>(doc->m_treeLock);
            node = doc->SearchNodeByUrl(url);
        }
        bits = QXOfflineErrorPage::NodeBits(node, !address.isEmpty(), &reason);
    }
    ShowHtml(QXOfflineErrorPage::Build(bits, address, reason), QXBrowserAddress::ErrorUrlFor(address));
    return true;
}

bool CBrowserView::NavigateText(const QString& text)
{
    // Text that gives no valid address is not remembered. A valid one is, even when Navigate then
    // fails.
    const QUrl url = QXBrowserAddress::FromUserText(text);
    if (!url.isValid())
        return false;
    RememberAddress(text.trimmed());
    return Navigate(url);
}

void CBrowserView::RememberAddress(const QString& text)
{
    // An address already listed moves to the top: entering C with A, B, C listed gives C, A, B.
    // The default match is exact, so spellings that differ in case stay separate entries.
    const int at = m_address->findText(text);
    if (at >= 0)
        m_address->removeItem(at);
    m_address->insertItem(0, text);
    m_address->setCurrentIndex(0);
}

void CBrowserView::SetLocalRoot(const QString& folder)
{
    m_localRoot = folder;
    if (m_pane)
        m_pane->SetLocalRoot(folder);
}

void CBrowserView::ShowHtml(const QString& html, const QUrl& base)
{
    if (EnsureBrowser())
        m_pane->SetHtml(html, base);
}

// Shows the node's local copy, or its error page when the copy cannot be used. Both count as
// success; false means no document, no such node or no browser.
bool CBrowserView::ShowNode(CQXDoc* doc, std::uint64_t nodeId)
{
    if (!doc)
        return false;
    std::string url, local;
    int bits = 0, reason = 0;
    {
        // Address, path and state are copied here because the node may change or go away once the
        // lock is released, and what follows can take long.
        std::lock_guard<std::recursive_mutex> g(doc->m_treeLock);
        CQXDocNode* node = doc->FindNodeById(nodeId);
        if (!node)
            return false;
        url = node->GetUrl();
        local = node->GetLocalPath();
        bits = QXOfflineErrorPage::NodeBits(node, !url.empty(), &reason);
    }
    const QString folder = CopyFolderOf(doc);
    if (!EnsureBrowser())
        return false;
    // Set before loading, so the pane knows the folder of this document's copy. Unlike in
    // Navigate, an empty folder is passed on too.
    SetLocalRoot(folder);
    const QString path = QString::fromStdString(local);
    // A stored path is not enough: the file has to exist and lie below the copy's folder. Anything
    // else falls through to the error page.
    if (!path.isEmpty() && QFileInfo(path).isFile() && QXBrowserAddress::IsBelow(path, folder)) {
        m_pane->Load(QUrl::fromLocalFile(path));
        return true;
    }
    // A downloaded node whose file is gone says so.
    const QString address = QString::fromStdString(url);
    ShowHtml(QXOfflineErrorPage::Build(bits, address, reason), QXBrowserAddress::ErrorUrlFor(address));
    return true;
}

QUrl CBrowserView::CurrentUrl() const { return m_pane ? m_pane->Url() : QUrl(); }

QString CBrowserView::AddressText() const { return m_address->currentText(); }

// Called by the pane for each change of address, so links and history steps update the address bar
// too.
void CBrowserView::OnUrlChanged(const QUrl& url)
{
    m_address->setEditText(QXBrowserAddress::DisplayText(url, m_welcomePath));
    const QString anchor = QXBrowserAddress::WelcomeCommandAnchor(m_lastUrl, url, m_welcomePath);
    // Replaced only after the comparison above, which needs the previous address, and before the
    // signal, so a slot that navigates again finds the current one.
    m_lastUrl = url;
    if (!anchor.isEmpty())
        emit WelcomeCommand(anchor);
}

void CBrowserView::SetWelcomePage(const QString& path)
{
    // The path is kept for the address text and for telling welcome commands apart. The pane gets
    // only its folder: /a/b/start.html gives /a/b.
    m_welcomePath = path;
    if (m_pane)
        m_pane->SetOwnPagesRoot(QFileInfo(path).absolutePath());
}

void CBrowserView::GoBack()
{
    if (m_pane)
        m_pane->Trigger(QXWebPane::Action::Back);
}

void CBrowserView::GoForward()
{
    if (m_pane)
        m_pane->Trigger(QXWebPane::Action::Forward);
}

void CBrowserView::SetLoading(bool loading)
{
    m_loading = loading;
    // The action is looked up by name because no member holds it. A missing toolbar or action is
    // passed over.
    if (QAction* stop = m_toolbar ? m_toolbar->findChild<QAction*>(QStringLiteral("actStop")) : nullptr)
        stop->setEnabled(loading);
}

void CBrowserView::StopLoading()
{
    if (m_pane)
        m_pane->Trigger(QXWebPane::Action::Stop);
}

void CBrowserView::Refresh()
{
    if (m_pane)
        m_pane->Trigger(QXWebPane::Action::Reload);
}

bool CBrowserView::CanGoBack() const { return m_pane && m_pane->CanGoBack(); }

bool CBrowserView::CanGoForward() const { return m_pane && m_pane->CanGoForward(); }

void CBrowserView::ZoomIn()
{
    // The upper limit is 5.0: from 4.95 one step gives 5.0, not 5.05.
    if (m_pane)
        m_pane->SetZoomFactor(std::min(5.0, m_pane->ZoomFactor() + kZoomStep));
}

void CBrowserView::ZoomOut()
{
    // The lower limit is 0.25: from 0.3 one step gives 0.25, not 0.2.
    if (m_pane)
        m_pane->SetZoomFactor(std::max(0.25, m_pane->ZoomFactor() - kZoomStep));
}

void CBrowserView::ZoomReset()
{
    if (m_pane)
        m_pane->SetZoomFactor(1.0);
}

double CBrowserView::Zoom() const { return m_pane ? m_pane->ZoomFactor() : 1.0; }

void CBrowserView::ShowFindBar()
{
    m_find->show();
    m_find->setFocus();
    // With the old text selected, typing replaces the last search.
    m_find->selectAll();
}

void CBrowserView::FindText(const QString& text, bool backward)
{
    if (m_pane)
        m_pane->Find(text, backward);
}

void CBrowserView::PrintToPdf(const QString& path, std::function<void(bool)> done)
{
    // Without a pane done is called at once with false, and PdfPrinted is not emitted. Otherwise
    // both follow when the pane has finished, the signal first. done may be empty.
    if (!m_pane) {
        if (done)
            done(false);
        return;
    }
    m_pane->PrintToPdf(path, m_pageLayout, [this, done](const QString& file, bool ok) {
        emit PdfPrinted(file, ok);
        if (done)
            done(ok);
    });
}

// Once there is an engine, the given document is used up: it is deleted after printing, after a
// failure and when the user cancels. Cancelling returns true, since it is not an error.
bool CBrowserView::PrintFile(const QString& document)
{
    QXWebEngine* engine = QXBrowserRuntime::Engine();
    if (!engine)
        return false;
    // May run long after this method has returned, so it keeps its own copy of the document path.
    auto finish = [this, document](bool ok) {
        QFile::remove(document);
        if (!ok)
            QMessageBox::critical(window(), tr("Print"), tr("The pages could not be printed."));
    };
    std::shared_ptr<QPrinter> printer;
    QString pdf;
    // Decides which target is set. With a printer installed pdf stays empty; with none, printer
    // stays null and the user names a PDF file.
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), window());
        if (dialog.exec() != QDialog::Accepted) {
            QFile::remove(document);
            return true;
        }
    } else {
        pdf = QFileDialog::getSaveFileName(window(), tr("Print to PDF File"), QString(), tr("PDF files (*.pdf)"));
        if (pdf.isEmpty()) {
            QFile::remove(document);
            return true;
        }
    }
    // The printer lives until the job is done.
    if (!engine->Print(document, m_localRoot, printer.get(), pdf, this,
                       [printer, finish](bool ok) { finish(ok); })) {
        finish(false);
        return false;
    }
    return true;
}

void CBrowserView::AddBookmarks(QMenu* menu, const QXBookmarkItem& folder)
{
    for (const QXBookmarkItem& b : folder.children) {
        if (b.IsFolder()) {
            AddBookmarks(menu->addMenu(b.title.isEmpty() ? tr("(untitled)") : b.title), b);
            continue;
        }
        QAction* a = menu->addAction(b.title.isEmpty() ? b.url : b.title);
        const QUrl url(b.url);
        a->setToolTip(b.url);
        connect(a, &QAction::triggered, this, [this, url] { Navigate(url); });
    }
}

// Rebuilds the menu from the given files, or from those found below the home directory when the
// list is empty. Each file with entries gets its own submenu.
void CBrowserView::BuildBookmarksMenu(const QStringList& files)
{
    m_bookmarks->clear();
    const QStringList sources = files.isEmpty() ? CQXBkmark::FindBookmarkFiles(QDir::homePath()) : files;
    for (const QString& f : sources) {
        const QXBookmarkItem tree = CQXBkmark::LoadFile(f);
        if (tree.children.empty())
            continue;
        AddBookmarks(m_bookmarks->addMenu(tree.title.isEmpty() ? QFileInfo(f).fileName() : tree.title), tree);
    }
    // The disabled entry tells the user why the menu is bare and also keeps it from being empty,
    // which would start a new search at each opening.
    if (m_bookmarks->isEmpty())
        m_bookmarks->addAction(tr("(no bookmarks found)"))->setEnabled(false);
}

// ---- page recording and video clips ----

QString CBrowserView::GetPageHtml(int ms)
{
    // Turns the pane's asynchronous ToHtml into a call that waits, for at most about ms
    // milliseconds. An empty result can mean no pane, a timeout or an empty page.
    if (!m_pane)
        return {};
    struct Result { bool done = false; QString html; };
    // Shared with the callback, which may still arrive after a timeout, when the locals of this
    // call are gone.
    auto r = std::make_shared<Result>();
    m_pane->ToHtml([r](const QString& html) {
        r->html = html;
        r->done = true;
    });
    // Other events are handled during the wait, so slots of this view can run before the method
    // returns.
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer t;
    t.start();
    // Looks every 5 ms whether the text has come or the time is up, so the loop ends even if the
    // callback never runs.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (r->done || t.elapsed() >= ms)
            loop.quit();
    });
    poll.start(5);
    // The callback may already have run inside ToHtml, and then there is nothing to wait for.
    if (!r->done)
        loop.exec();
    return r->done ? r->html : QString();
}

// The search for video elements runs only when FindStreamVideos returns false. The page address
// goes along with the text there.
bool CBrowserView::FindPageVideos(QXVideoInfoList& streams)
{
    const std::string html = GetPageHtml().toStdString();
    CQXVideoParser parser;
    if (!parser.FindStreamVideos(html, streams))
        parser.FindHtmlVideos(html, CurrentUrl().toString(QUrl::FullyEncoded).toStdString(), streams);
    // Removed before the result is decided, so a page with only unfetchable videos counts as
    // having none.
    std::erase_if(streams, [](const QXVideoInfo& v) { return !CQXVideoParser::IsFetchable(v.url); });
    return !streams.empty();
}

// Lets the user pick a format and a file path. It returns false when either step is given up; url
// and path may have been changed by then, so they count only after true.
bool CBrowserView::DownloadBrowserVideo(CQXDoc* doc, const QXVideoInfoList& streams, std::string& url,
                                        std::string& path)
{
    std::vector<std::string> lines;
    CQXDoc::GetVideoFormatList(streams, lines);
    CQXVideoDownloadDlg dlg(this);
    for (const std::string& line : lines)
        dlg.m_formats << QString::fromStdString(line);
    if (dlg.exec() == QDialog::Rejected)
        return false;
    // The chosen row is used directly as an index into streams, so the format lines have to match
    // the streams one for one and in the same order.
    if (dlg.m_selected < 0 || dlg.m_selected >= static_cast<int>(streams.size()))
        return false;
    const QXVideoInfo& chosen = streams[static_cast<std::size_t>(dlg.m_selected)];
    url = chosen.url;
    path = CQXVideoParser::SafeFileName(chosen.title);
    return doc->PromptForFilePath(path, true);
}

bool CBrowserView::IsShowingLocalPage() const
{
    return CurrentUrl().isLocalFile();
}

// Offers the videos of the page first. A chosen download ends the action with the recording state
// unchanged; a cancelled choice goes on to switch recording on or off.
void CBrowserView::OnRecordPages()
{
    CQXDoc* doc = GetCurrentDoc();
    if (!IsBrowserReady() || !doc)
        return;
    QXVideoInfoList streams;
    if (FindPageVideos(streams)) {
        std::string url, path;
        if (DownloadBrowserVideo(doc, streams, url, path)) {
            doc->DownloadSingleFile(url, path);
            return;
        }
    }
    m_recording ? StopRecording() : StartRecording();
    // Read after the switch, so the page already showing is recorded only when recording has just
    // begun, and only after the user agrees.
    if (m_recording)
        RecordShownPage(true);
}

void CBrowserView::RecordShownPage(bool confirm)
{
    CQXDoc* doc = GetCurrentDoc();
    const QUrl url = CurrentUrl();
    // Local pages are left out, and so is an empty address, which is also what CurrentUrl gives
    // without a pane.
    if (!doc || IsShowingLocalPage() || url.isEmpty())
        return;
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    if (address.empty() || (confirm && !doc->ConfirmRecordPage(address)))
        return;
    // Qt stacks override cursors, so each one set needs its restore, or the wait cursor stays.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    doc->RecordBrowsedPage(address);
    QApplication::restoreOverrideCursor();
}
