#pragma once
// The view of the Browser tab: its toolbar (back, forward, stop, refresh,
// zoom, find, print to PDF, bookmarks menu) with the address box, and the
// browser that shows web pages and the project's saved files. The browser
// engine starts with the first page shown; until then a plain label stands
// in its place. The view also serves the document-model parse requests
// (QXDomParseHost) and shows a node of the contents tree: its saved file,
// or an offline error page that explains the node's state.
#include <QPageLayout>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "extract/QXVideoInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct QXXparseRequest;
struct QXBookmarkItem;
class CQXDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolBar;
class QXParseService;
class QXWebPane;

class CBrowserView : public QWidget {
    Q_OBJECT
public:
    explicit CBrowserView(QWidget* parent = nullptr);
    ~CBrowserView() override;

    // Serves a parse request (1), or answers 0 when there is no browser.
    int RunXparser(const QXXparseRequest& request);

    bool IsBrowserReady() const;
    // A page is loading: Stop has something to stop.
    bool IsLoading() const { return m_loading; }
    void SetLoading(bool loading);
    // The notice that the browser cannot be used (modal), unless the user
    // chose not to see it again; ticking that box and OK remember it.
    void ShowBrowserWarning();
    // Opens an address (web or a local file below the project's folder).
    bool Navigate(const QUrl& url);
    // Opens what the user typed in the address box.
    bool NavigateText(const QString& text);
    // Shows a node: its saved file when there is one, else the offline
    // error page. False without a document or node.
    bool ShowNode(CQXDoc* doc, std::uint64_t nodeId);
    // The offline error page of an address of the project (of none
    // without a document).
    bool ShowErrorPage(CQXDoc* doc, const QString& address);
    // The folder whose files the view may open (the project's copy).
    void SetLocalRoot(const QString& folder);
    // The welcome page: its folder may be shown, and its command links
    // (its own address with "#qx_create", "#qx_download" or "#qx_browse")
    // emit WelcomeCommand only when followed from the welcome page itself.
    void SetWelcomePage(const QString& path);
    QString WelcomePage() const { return m_welcomePath; }
    // Shows generated HTML under a base address.
    void ShowHtml(const QString& html, const QUrl& base);
    QUrl CurrentUrl() const;
    QString AddressText() const;

    // Commands.
    void GoBack();
    void GoForward();
    void StopLoading();
    void Refresh();
    bool CanGoBack() const;
    bool CanGoForward() const;
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    double Zoom() const;
    void ShowFindBar();
    void FindText(const QString& text, bool backward);
    // Prints the shown page to a PDF file, in the page layout of Page
    // Setup; done receives whether it worked.
    void PrintToPdf(const QString& path, std::function<void(bool)> done = {});
    const QPageLayout& PageLayout() const { return m_pageLayout; }
    void SetPageLayout(const QPageLayout& layout) { m_pageLayout = layout; }
    // Prints a site or folder print document (deleted afterwards): to the
    // printer chosen in the print dialog, or without a printer to a PDF
    // file the user names. Failures are reported; false without a browser.
    bool PrintFile(const QString& document);
    // Fills the bookmarks menu from the given files (found ones when empty).
    void BuildBookmarksMenu(const QStringList& files = {});
    QMenu* BookmarksMenu() const { return m_bookmarks; }

    // Pop-ups: 0 refused, 1 shown in this view (the default).
    void SetPopupMode(int mode) { m_popupMode = mode; }
    int PopupCount() const { return m_popups; }

    // The engine's view widget (a QWebEngineView) once a page was shown.
    QWidget* WebView() const;
    QToolBar* ToolBar() const { return m_toolbar; }
    QComboBox* AddressBox() const { return m_address; }

    // Page recording and video clips. The HTML of the shown page (waiting
    // up to ms for it); empty when none.
    QString GetPageHtml(int ms = 5000);
    // The web streams of the shown page: player data first, else video tags
    // and player scripts. True when any was found.
    bool FindPageVideos(QXVideoInfoList& streams);
    // "Record Pages You Browse": a page with a video offers the clip;
    // otherwise recording is switched on or off (on: the shown page is
    // offered for recording at once).
    void OnRecordPages();
    // The video offer: the chosen stream's address and the path to save
    // it; false when the user declines either dialog.
    bool DownloadBrowserVideo(CQXDoc* doc, const QXVideoInfoList& streams, std::string& url, std::string& path);
    bool IsRecording() const { return m_recording; }
    void StartRecording() { m_recording = true; }
    void StopRecording() { m_recording = false; }
    // Whether the shown page is a file of this machine.
    bool IsShowingLocalPage() const;

signals:
    void LoadFinished(bool ok);
    void PdfPrinted(const QString& path, bool ok);
    void WelcomeCommand(const QString& anchor);

private:
    bool EnsureBrowser();
    // Shows the browser warning once per view, after the current event.
    void WarnNoBrowser();
    void CreateToolbar();
    void AddBookmarks(QMenu* menu, const QXBookmarkItem& folder);
    void OnUrlChanged(const QUrl& url);
    void RememberAddress(const QString& text);

    QToolBar* m_toolbar = nullptr;
    QComboBox* m_address = nullptr;
    QMenu* m_bookmarks = nullptr;
    QLineEdit* m_find = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_placeholder = nullptr;
    std::unique_ptr<QXWebPane> m_pane;
    QXParseService* m_parseService = nullptr;
    QString m_localRoot;
    QPageLayout m_pageLayout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()};
    QString m_welcomePath;
    QUrl m_lastUrl;
    int m_popupMode = 1;
    int m_popups = 0;
    bool m_recording = false;
    bool m_loading = false;
    bool m_warned = false;

    void RecordShownPage(bool confirm);
};
