#include "dialogs/CQXGoToDlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr int kLocalFiles = 55520;
}

CQXGoToDlg::CQXGoToDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_150"));
    setWindowTitle(tr("Go To"));
    auto* col = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Type the Web Page Address (URL):"), this);
    col->addWidget(label);
    auto* row = new QHBoxLayout;
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("ctl_1061"));
    label->setBuddy(m_edit);
    auto* more = new QPushButton(QStringLiteral(">>"), this);
    more->setObjectName(QStringLiteral("ctl_1338"));
    row->addWidget(m_edit, 1);
    row->addWidget(more);
    col->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    col->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    // The browsers' bookmark stores are not read on this platform: only a
    // local file can be imported.
    m_importMenu = new QMenu(this);
    QAction* local = m_importMenu->addAction(tr("Local Files..."));
    local->setData(kLocalFiles);
    connect(more, &QPushButton::clicked, this, [this, more] {
        if (QAction* a = m_importMenu->exec(more->mapToGlobal(QPoint(0, more->height()))))
            RunImport(a->data().toInt());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool CQXGoToDlg::RunImport(int command)
{
    if (command != kLocalFiles)
        return false;
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open"), QString(), tr("Web Files (*.htm *.html *.shtml *.asp);;All Files (*)"));
    if (path.isEmpty())
        return false;
    m_address = path;
    m_edit->setText(m_address);
    return true;
}

int CQXGoToDlg::exec()
{
    m_edit->setText(m_address);
    return QDialog::exec();
}

void CQXGoToDlg::accept()
{
    m_address = m_edit->text();
    QDialog::accept();
}
