/*
 * Feeds the HTML of the given address to m_search and offers the results in a combo box. Load
 * resets the search, then starts the timer and the navigation; OnPageLoaded or the time-out later
 * updates the search, the visible controls and the buttons. m_search is the shared state behind
 * all of these, and Store asks it to turn the chosen row into a stream URL and a title.
 */
#include "dialogs/CQXPrjWizPageVideo_2.h"

#include "dialogs/QXDialogControls.h"
#include "dialogs/QXWebWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

CQXPrjWizPageVideo_2::CQXPrjWizPageVideo_2(QXPrjWizModel& m, QWidget* parent, WebWindowFactory factory,
                                           int timeoutMs)
    : CQXPrjWizPage(QXPrjWizModel::VideoInfo, 305, tr("Create a New Project"), m, parent),
      m_factory(std::move(factory))
{
    Body()->addWidget(QXText(this, 1494, tr("Video information"), true));
    Body()->addWidget(QXText(this, 1495, tr("Searching for Video information.\nPlease wait...")));
    Body()->addWidget(QXText(this, 1496, tr("Can\u2019t find Video information.\nSorry\u2026")));
    Body()->addWidget(QXText(this, 1497, tr("Select video format")));
    Body()->addWidget(QXText(this, 1498, tr("Select video")));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("ctl_1499"));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Body()->addWidget(m_combo);
    Body()->addStretch();
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(timeoutMs);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        m_search.TimedOut();
        ShowTexts();
        emit ButtonsChanged();
    });
}

void CQXPrjWizPageVideo_2::Load()
{
    m_search.Start();
    m_combo->clear();
    ShowTexts();
    // The window is made once and reused, so PageLoaded is connected once; a second connection
    // would run OnPageLoaded twice for one load.
    if (!m_web && m_factory) {
        m_web = m_factory(this);
        if (m_web)
            connect(m_web, &QXWebWindow::PageLoaded, this, &CQXPrjWizPageVideo_2::OnPageLoaded);
    }
    // Started before Navigate, so that a PageLoaded raised during that call can still stop it.
    // Without a web window, this time-out is what ends the search.
    m_timeout->start();
    if (m_web)
        m_web->Navigate(QString::fromStdString(m_model.videoPageUrl));
}

void CQXPrjWizPageVideo_2::Store()
{
    // The rows follow the order of Lines(), so the index identifies the line; it is -1 when the
    // list is empty.
    m_search.Choose(m_combo->currentIndex(), m_model.videoStreamUrl, m_model.videoTitle);
}

void CQXPrjWizPageVideo_2::OnPageLoaded(const QString& html)
{
    m_timeout->stop();
    m_search.PageLoaded(html.toStdString(), m_model.videoPageUrl);
    m_combo->clear();
    for (const std::string& line : m_search.Lines())
        m_combo->addItem(QString::fromStdString(line));
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
    ShowTexts();
    emit ButtonsChanged();
}

void CQXPrjWizPageVideo_2::ShowTexts()
{
    for (int id = 1495; id <= 1499; ++id)
        if (auto* w = findChild<QWidget*>(QStringLiteral("ctl_%1").arg(id)))
            w->setVisible(m_search.Shows(id, m_model.videoKind));
}
