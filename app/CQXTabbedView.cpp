/*
 * Holds the browser and the download info page as two tabs, and keeps status and log text in two
 * child widgets that the constructor hides and adds to no tab. Skin colours start from the
 * application palette at each call, so nothing of an earlier skin carries over. The first show
 * event queues the frame's opening step once.
 */
#include "app/CQXTabbedView.h"

#include "app/CQXMainFrame.h"
#include "app/QXFrameIcons.h"
#include "browser/CBrowserView.h"
#include "platform/AppServices.h"
#include "platform/CQXSkinMan.h"
#include "views/CQXDownldInfoView.h"
#include "views/QXDownloadInfoSkin.h"
#include "views/QXSkinPalette.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

CQXTabbedView::CQXTabbedView(CQXMainFrame* frame) : QTabWidget(frame), m_frame(frame)
{
    m_browserView = new CBrowserView(this);
    m_browser = m_browserView;
    m_info = new CQXDownldInfoView(this);
    m_info->SetDocument(GetCurrentDoc());
    m_status = new QLabel(this);
    m_status->hide();
    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    // Past 20000 blocks the oldest are dropped, so GetLogText returns only the latest part of a
    // long log.
    m_log->setMaximumBlockCount(20000);
    m_log->hide();
    addTab(m_browser, QXResourceIcon(208), QString());
    addTab(m_info, QXResourceIcon(209), QString());
    m_browser->setObjectName(QStringLiteral("tabBrowser"));
    m_info->setObjectName(QStringLiteral("tabDownloadInfo"));
    RetitleTabs();
}

QWidget* CQXTabbedView::GetDownloadInfoPage() const { return m_info; }

void CQXTabbedView::ApplySkin(const CQXSkinMan& skin)
{
    using V = QXSkinValue;
    const QPalette base = QApplication::palette();
    m_info->ApplySkin(QXDownloadInfoSkin::FromSkin(skin, base));
    QPalette pal = base;
    if (skin.IsSkinFileInUse()) {
        const QXSkinColors& c = skin.Colors();
        const QImage picture = c.Flag(V::RightPaneUseBkgrndBmp)
                                   ? QXSkinPalette::LoadSkinBitmap(skin, CQXSkinMan::kRightPaneBkgrnd)
                                   : QImage();
        const QColor back = QXSkinPalette::ColorOr(c[V::RightPaneBkgrndColor], base.color(QPalette::Window));
        if (picture.isNull())
            pal.setColor(QPalette::Window, back);
        else
            pal.setBrush(QPalette::Window, QBrush(picture));
        // The tab colour's fallback is the pane colour worked out above, so that must come first.
        pal.setColor(QPalette::Button, QXSkinPalette::ColorOr(c[V::RightTabBkgrndColor], back));
        pal.setColor(QPalette::WindowText, QXSkinPalette::ColorOr(c[V::RightTabTextColor], base.color(QPalette::WindowText)));
        pal.setColor(QPalette::ButtonText, pal.color(QPalette::WindowText));
    }
    setAutoFillBackground(skin.IsSkinFileInUse());
    // Without a skin file, an empty palette drops the overrides and the widget inherits its
    // colours again.
    setPalette(skin.IsSkinFileInUse() ? pal : QPalette());
}

void CQXTabbedView::RetitleTabs()
{
    // Looking the tab up by its page keeps the titles right if the tab order changes.
    setTabText(indexOf(m_browser), QString::fromStdString(LoadUiString(65188)));
    setTabText(indexOf(m_info), QString::fromStdString(LoadUiString(65189)));
}

void CQXTabbedView::SetStatusText(const QString& text) { m_status->setText(text); }

void CQXTabbedView::AppendLogText(const QString& text)
{
    // appendPlainText starts a new paragraph itself, so "done\r\n" is cut to "done" to avoid a
    // blank line; inner line breaks stay.
    QString t = text;
    while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    m_log->appendPlainText(t);
}

void CQXTabbedView::ClearLogText() { m_log->clear(); }

QString CQXTabbedView::GetLogText() const { return m_log->toPlainText(); }

void CQXTabbedView::showEvent(QShowEvent* event)
{
    QTabWidget::showEvent(event);
    if (m_firstUpdateDone)
        return;
    // Set before queuing, so a later hide and show cannot queue the step again.
    m_firstUpdateDone = true;
    // After the window is up, so the opening step may show messages.
    QTimer::singleShot(0, m_frame, [f = m_frame] { f->OnViewInitialUpdate(); });
}
