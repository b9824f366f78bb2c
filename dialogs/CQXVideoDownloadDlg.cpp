/*
 * Offers the entries of m_formats in a list and reports the picked row in m_selected. Set
 * m_formats before exec, which refills the list on each call, and read m_selected only after an
 * accepted result, because No leaves it unchanged.
 */
#include "dialogs/CQXVideoDownloadDlg.h"

#include "dialogs/QXDialogControls.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CQXVideoDownloadDlg::CQXVideoDownloadDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_267"));
    setWindowTitle(QStringLiteral("Quarrydex"));
    auto* col = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("ctl_1255"));
    auto* inner = new QVBoxLayout(group);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(group);
    icon->setObjectName(QStringLiteral("ctl_149"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    top->addWidget(icon);
    QLabel* ask = QXText(group, 1478, tr("Do you want to download Video clip \nshown in Quarrydex browser?"));
    ask->setAlignment(Qt::AlignCenter);
    top->addWidget(ask, 1);
    inner->addLayout(top);
    QLabel* select = QXText(group, 1479, tr("Select video format"));
    select->setAlignment(Qt::AlignCenter);
    inner->addWidget(select);
    m_list = new QComboBox(group);
    m_list->setObjectName(QStringLiteral("ctl_1477"));
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    inner->addWidget(m_list);
    col->addWidget(group);
    auto* box = new QDialogButtonBox(this);
    QPushButton* yes = box->addButton(QDialogButtonBox::Yes);
    QPushButton* no = box->addButton(QDialogButtonBox::No);
    yes->setObjectName(QStringLiteral("ctl_1"));
    no->setObjectName(QStringLiteral("ctl_2"));
    yes->setDefault(true);
    // accept is virtual, so the click lands in the override below that stores the choice.
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    col->addWidget(box);
}

int CQXVideoDownloadDlg::exec()
{
    // Clearing first keeps the rows equal to the indexes of m_formats when the dialog is run
    // again.
    m_list->clear();
    m_list->addItems(m_formats);
    m_list->setCurrentIndex(m_formats.isEmpty() ? -1 : 0);
    // The button is found by the object name given in the constructor; renaming it there would
    // silently drop this focus step.
    if (auto* yes = findChild<QPushButton*>(QStringLiteral("ctl_1")))
        yes->setFocus();
    return QDialog::exec();
}

void CQXVideoDownloadDlg::accept()
{
    // With no formats the index is -1, and Yes still closes the dialog.
    m_selected = m_list->currentIndex();
    QDialog::accept();
}
