/*
 * Shows one tip at a time with buttons to go back and forward. m_model holds the tips and the
 * position; a click moves the model first, and ShowTip() then copies its text into the label. The
 * check box is set from m_showAtStartup in exec() and written back only by the Close button, so
 * leaving with Escape keeps the old value.
 */
#include "dialogs/CQXTipDlg.h"

#include "platform/AppServices.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString Ui(int id) { return QString::fromStdString(LoadUiString(id)); }
} // namespace

CQXTipDlg::CQXTipDlg(std::vector<std::string> tips, unsigned random, QWidget* parent)
    : QDialog(parent), m_model(std::move(tips)) {
    setObjectName(QStringLiteral("dlg_259"));
    setWindowTitle(Ui(59505));
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("ctl_1444"));
    frame->setFrameShape(QFrame::Box);
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    // A filled frame is painted in its Window colour, so this gives it the background of a text
    // field.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    frame->setPalette(pal);
    auto* inner = new QHBoxLayout(frame);
    auto* bulb = new QLabel(frame);
    bulb->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-information")).pixmap(32, 32));
    bulb->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    inner->addWidget(bulb);
    auto* column = new QVBoxLayout;
    auto* head = new QLabel(Ui(65400), frame);
    QFont hf = head->font();
    hf.setBold(true);
    // The heading is 7/4 of the normal size and the tip text below 4/3: from 9 points they become
    // 15.75 and 12.
    hf.setPointSizeF(hf.pointSizeF() * 7 / 4);
    head->setFont(hf);
    column->addWidget(head);
    m_text = new QLabel(frame);
    m_text->setObjectName(QStringLiteral("ctl_1443"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_text->setMinimumWidth(320);
    QFont tf = m_text->font();
    tf.setPointSizeF(tf.pointSizeF() * 4 / 3);
    m_text->setFont(tf);
    column->addWidget(m_text, 1);
    inner->addLayout(column, 1);
    layout->addWidget(frame, 1);
    auto* row = new QHBoxLayout;
    m_startup = new QCheckBox(Ui(59506), this);
    m_startup->setObjectName(QStringLiteral("ctl_1130"));
    row->addWidget(m_startup);
    row->addStretch();
    auto* prev = new QPushButton(Ui(59507), this);
    prev->setObjectName(QStringLiteral("ctl_1442"));
    auto* next = new QPushButton(Ui(59508), this);
    next->setObjectName(QStringLiteral("ctl_1441"));
    auto* close = new QPushButton(Ui(59509), this);
    close->setObjectName(QStringLiteral("ctl_1"));
    close->setDefault(true);
    for (QPushButton* b : {prev, next, close}) {
        // Push buttons in a dialog are auto-default, so Enter would press the one with the focus.
        // With this off, Enter goes to Close.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    close->setDefault(true);
    layout->addLayout(row);
    connect(prev, &QPushButton::clicked, this, [this] { m_model.Previous(); ShowTip(); });
    connect(next, &QPushButton::clicked, this, [this] { m_model.Next(); ShowTip(); });
    connect(close, &QPushButton::clicked, this, [this] {
        m_showAtStartup = m_startup->isChecked() ? 1 : 0;
        accept();
    });
    // The model needs its starting tip before the first ShowTip(), so the label is filled by the
    // time the dialog opens.
    m_model.Start(random);
    ShowTip();
}

int CQXTipDlg::exec() {
    // Read here rather than in the constructor, so a caller can set m_showAtStartup after creating
    // the dialog.
    m_startup->setChecked(m_showAtStartup != 0);
    return QDialog::exec();
}

void CQXTipDlg::ShowTip() {
    m_text->setText(QString::fromStdString(m_model.Text()));
}
