/*
 * Takes the address of a page with a video and hands it to the model for the search that follows.
 * The constructor builds two wordings of the instructions, and Load shows the one that fits
 * videoKind on each activation. Typing raises ButtonsChanged, and Buttons then answers from the
 * edit field; the model gets the address only in Store.
 */
#include "dialogs/CQXPrjWizPageVideo_1.h"

#include "dialogs/QXDialogControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CQXPrjWizPageVideo_1::CQXPrjWizPageVideo_1(QXPrjWizModel& m, QWidget* parent)
    : CQXPrjWizPage(QXPrjWizModel::VideoAddress, 304, tr("Create a New Project"), m, parent)
{
    Body()->addWidget(QXText(this, 1485, tr("Please enter YouTube video URL"), true));
    Body()->addWidget(QXText(this, 1490, tr("Please enter Video URL"), true));
    Body()->addWidget(QXText(this, 1486, tr("Find video clip on YouTube web site, start playing it, and then "
                                            "Copy/Paste here URL shown by web browser.")));
    Body()->addWidget(QXText(this, 1491, tr("Find video clip on a web site, start playing it, and then "
                                            "Copy/Paste here URL shown by web browser.")));
    Body()->addWidget(QXText(this, 1487, tr("The URL usually has this format")));
    Body()->addWidget(QXText(this, 1488, QStringLiteral("https://www.youtube.com/watch?v=*******")));
    auto* row = new QHBoxLayout;
    row->addWidget(QXText(this, 1489, tr("YouTube video URL:")));
    row->addWidget(QXText(this, 1492, tr("Video URL:")));
    m_url = QXEdit(this, 1493);
    row->addWidget(m_url, 1);
    Body()->addLayout(row);
    Body()->addStretch();
    connect(m_url, &QLineEdit::textChanged, this, &CQXPrjWizPage::ButtonsChanged);
}

void CQXPrjWizPageVideo_1::Load()
{
    m_url->setText(QString::fromStdString(m_model.videoPageUrl));
    ShowTexts();
}

void CQXPrjWizPageVideo_1::Store() { m_model.videoPageUrl = m_url->text().trimmed().toStdString(); }

// Reads the edit field, not the model, because the model keeps the old address until Store runs.
int CQXPrjWizPageVideo_1::Buttons() const
{
    return m_url->text().isEmpty() ? QXPrjWizModel::BackOnly : QXPrjWizModel::BackNext;
}

// Controls 1485 to 1489 belong to videoKind 1, and 1490 to 1492 to any other value. They are found
// by object name, and an id without a widget is skipped.
void CQXPrjWizPageVideo_1::ShowTexts()
{
    const bool host = m_model.videoKind == 1;
    for (int id = 1485; id <= 1489; ++id)
        if (auto* w = findChild<QWidget*>(QStringLiteral("ctl_%1").arg(id)))
            w->setVisible(host);
    for (int id = 1490; id <= 1492; ++id)
        if (auto* w = findChild<QWidget*>(QStringLiteral("ctl_%1").arg(id)))
            w->setVisible(!host);
}
