/*
 * Collects a search text, option flags and a direction, and hands them to the m_onFind callback
 * without closing. LoadValues fills the controls from m_text, m_flags and m_direction, and
 * ReadValues takes them back on each Find Next. The combo box doubles as the store of recent
 * texts, which accept rebuilds before it calls out. Changes to the text or to the places to look
 * run UpdateFindButton, so that Find Next is enabled only for a search that can be made.
 */
#include "dialogs/CQXFindDlg.h"
#include "dialogs/QXDialogHelp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
struct BoxRow { int bit; int ctl; const char* text; };
// The order matters: the first three rows are the places to look, and the loops that test i < 3
// depend on that. Row i belongs to m_boxes[i].
constexpr BoxRow kBoxes[5] = {
    {CQXFindDlg::kTitles, 1130, "&Titles"},
    {CQXFindDlg::kUrls, 1131, "U&RLs"},
    {CQXFindDlg::kFileNames, 1132, "F&ile Names"},
    {CQXFindDlg::kWholeWord, 1133, "Match &whole word only"},
    {CQXFindDlg::kMatchCase, 1152, "Match &case"},
};
}

CQXFindDlg::CQXFindDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_208"));
    setWindowTitle(tr("Find"));
    setModal(false);
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    row->addLayout(left, 1);
    auto* form = new QFormLayout;
    m_textBox = new QComboBox(this);
    m_textBox->setObjectName(QStringLiteral("ctl_1151"));
    m_textBox->setEditable(true);
    // Keeps the combo from adding typed text by itself; RememberText alone decides what enters the
    // list.
    m_textBox->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(tr("Fi&nd what:"), m_textBox);
    left->addLayout(form);
    auto* groups = new QHBoxLayout;
    auto* where = new QGroupBox(tr("Where to look"), this);
    auto* whereCol = new QVBoxLayout(where);
    auto* right = new QVBoxLayout;
    auto* direction = new QGroupBox(tr("Direction"), this);
    auto* dirCol = new QVBoxLayout(direction);
    m_up = new QRadioButton(tr("&Up"), direction);
    m_up->setObjectName(QStringLiteral("ctl_1030"));
    m_down = new QRadioButton(tr("&Down"), direction);
    m_down->setObjectName(QStringLiteral("ctl_1031"));
    dirCol->addWidget(m_up);
    dirCol->addWidget(m_down);
    right->addWidget(direction);
    for (int i = 0; i < 5; ++i) {
        m_boxes[i] = new QCheckBox(tr(kBoxes[i].text), this);
        m_boxes[i]->setObjectName(QStringLiteral("ctl_%1").arg(kBoxes[i].ctl));
        (i < 3 ? whereCol : right)->addWidget(m_boxes[i]);
        // Only the places to look affect whether a search is possible, so the other two boxes need
        // no connection.
        if (i < 3)
            connect(m_boxes[i], &QCheckBox::toggled, this, [this] { UpdateFindButton(true); });
    }
    groups->addWidget(where);
    groups->addLayout(right);
    left->addLayout(groups);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    m_find = buttons->addButton(tr("&Find Next"), QDialogButtonBox::AcceptRole);
    m_find->setObjectName(QStringLiteral("ctl_1"));
    m_find->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(QDialogButtonBox::Help);
    row->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CQXFindDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CQXFindDlg::reject);
    QXDialogHelp::Attach(this, buttons, 0x30280);
    connect(m_textBox, &QComboBox::editTextChanged, this, [this] { UpdateFindButton(true); });
    // A pick from the list counts as a text before the edit shows it.
    connect(m_textBox, qOverload<int>(&QComboBox::activated), this, [this] { UpdateFindButton(false); });
}

QCheckBox* CQXFindDlg::Box(int bit) const
{
    for (int i = 0; i < 5; ++i)
        if (kBoxes[i].bit == bit)
            return m_boxes[i];
    return nullptr;
}

// Whole word and match case do not count as places: with just those two set the result is false,
// whatever the text.
bool CQXFindDlg::CanFind(bool textPresent, int flags)
{
    return textPresent && (flags & (kTitles | kUrls | kFileNames)) != 0;
}

// Puts the text in front and returns the new list; an empty text changes nothing. Only the first
// entry is compared, so searching for b with the list a, b gives b, a, b.
QStringList CQXFindDlg::RememberText(QStringList list, const QString& text)
{
    if (text.isEmpty())
        return list;
    // Handled first because list.first() below needs at least one entry.
    if (list.isEmpty()) {
        list << text;
        return list;
    }
    if (list.first() == text)
        return list;
    // Makes room before the prepend, so a list of kMaxRecent entries keeps that length and loses
    // its oldest.
    if (list.size() >= kMaxRecent)
        list.removeLast();
    list.prepend(text);
    return list;
}

void CQXFindDlg::LoadValues(const QStringList& recent)
{
    m_textBox->clear();
    m_textBox->addItems(recent);
    // Must follow addItems, since filling an empty combo selects its first item and puts that in
    // the edit.
    m_textBox->setEditText(m_text);
    for (int i = 0; i < 5; ++i)
        m_boxes[i]->setChecked((m_flags & kBoxes[i].bit) != 0);
    (m_direction ? m_down : m_up)->setChecked(true);
    // Needed even with the connections, because toggled is not sent for a box that already had the
    // wanted state.
    UpdateFindButton(true);
}

void CQXFindDlg::ReadValues()
{
    m_text = m_textBox->currentText();
    // Built from zero, so a box that has been unticked loses its bit.
    m_flags = 0;
    for (int i = 0; i < 5; ++i)
        if (m_boxes[i]->isChecked())
            m_flags |= kBoxes[i].bit;
    m_direction = m_down->isChecked() ? 1 : 0;
}

// With textCounts false the text is taken as present without looking at the edit, and the places
// alone decide.
void CQXFindDlg::UpdateFindButton(bool textCounts)
{
    int flags = 0;
    for (int i = 0; i < 3; ++i)
        if (m_boxes[i]->isChecked())
            flags |= kBoxes[i].bit;
    const bool present = !textCounts || !m_textBox->currentText().isEmpty();
    m_find->setEnabled(CanFind(present, flags));
}

void CQXFindDlg::accept()
{
    // Without a callback nothing happens at all: the values are not read and the text is not
    // remembered.
    if (!m_onFind)
        return;
    ReadValues();
    QStringList list;
    for (int i = 0; i < m_textBox->count(); ++i)
        list << m_textBox->itemText(i);
    const QString text = m_text;
    list = RememberText(list, text);
    // Clearing the combo would otherwise send editTextChanged with an empty text and disable Find
    // Next for a moment.
    m_textBox->blockSignals(true);
    m_textBox->clear();
    m_textBox->addItems(list);
    m_textBox->setEditText(text);
    m_textBox->blockSignals(false);
    m_onFind(m_text, m_flags, m_direction);   // the dialog stays open
}

// Cancel and Escape both arrive here. The callback runs before the dialog is hidden and is
// optional.
void CQXFindDlg::reject()
{
    if (m_onClosed)
        m_onClosed();
    QDialog::reject();
}
