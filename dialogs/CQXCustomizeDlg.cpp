/*
 * Edits a toolbar layout with two lists, the commands still available and the buttons on the bar.
 * The lists are only a view: every action changes m_layout first and then calls Fill, which
 * rebuilds both lists and selects the affected button. Selection changes lead to UpdateButtons,
 * which enables just the actions that can apply. The edits stay in m_layout even after Cancel, so
 * a caller must check the dialog's result before using Layout().
 */
#include "dialogs/CQXCustomizeDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

CQXCustomizeDlg::CQXCustomizeDlg(std::vector<int> known, std::function<Command(int)> describe,
                                 QXToolbarLayout layout, QXToolbarLayout defaults, QWidget* parent)
    : QDialog(parent), m_known(std::move(known)), m_describe(std::move(describe)), m_layout(std::move(layout)),
      m_defaults(std::move(defaults))
{
    setObjectName(QStringLiteral("dlg_customize"));
    setWindowTitle(tr("Customize"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Available commands:"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Toolbar buttons:"), this), 0, 2);
    m_available = new QListWidget(this);
    m_available->setObjectName(QStringLiteral("available"));
    m_buttons = new QListWidget(this);
    m_buttons->setObjectName(QStringLiteral("buttons"));
    grid->addWidget(m_available, 1, 0);
    grid->addWidget(m_buttons, 1, 2);
    auto* col = new QVBoxLayout;
    // Creates a button and appends it to the middle column, so the order of the calls is the order
    // on screen. The column gets its owner later, when it is added to the grid.
    auto make = [this, col](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        col->addWidget(b);
        return b;
    };
    m_add = make(tr("&Add ->"), "add");
    m_remove = make(tr("<- &Remove"), "remove");
    m_up = make(tr("Move &Up"), "up");
    m_down = make(tr("Move &Down"), "down");
    QPushButton* reset = make(tr("R&eset"), "reset");
    col->addStretch();
    grid->addLayout(col, 1, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(box, 2, 0, 1, 3);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &CQXCustomizeDlg::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &CQXCustomizeDlg::OnRemove);
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(1); });
    // Copies the defaults and leaves them intact, so Reset works any number of times; -1 leaves no
    // button selected.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_layout = m_defaults;
        Fill(-1);
    });
    connect(m_available, &QListWidget::itemDoubleClicked, this, &CQXCustomizeDlg::OnAdd);
    connect(m_buttons, &QListWidget::itemDoubleClicked, this, &CQXCustomizeDlg::OnRemove);
    connect(m_available, &QListWidget::currentRowChanged, this, &CQXCustomizeDlg::UpdateButtons);
    connect(m_buttons, &QListWidget::currentRowChanged, this, &CQXCustomizeDlg::UpdateButtons);
    // Comes after all the buttons exist, because Fill ends in UpdateButtons, which uses their
    // pointers.
    Fill(-1);
    resize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 26);
}

// Constructing the item with the list as parent already appends it and gives the list ownership,
// so callers may ignore the result.
QListWidgetItem* CQXCustomizeDlg::Item(int id, QListWidget* list) const
{
    auto* item = new QListWidgetItem(list);
    if (id == QXToolbarLayout::kSeparator) {
        item->setText(tr("Separator"));
        // A blank picture keeps the text in line with the commands'.
        QPixmap blank(list->iconSize() * list->devicePixelRatioF());
        blank.setDevicePixelRatio(list->devicePixelRatioF());
        blank.fill(Qt::transparent);
        item->setIcon(QIcon(blank));
    } else {
        const Command c = m_describe(id);
        // Strips the mnemonic marks, which a list would show literally: "&Open" becomes "Open".
        item->setText(QString(c.text).remove(QLatin1Char('&')));
        item->setIcon(c.icon);
    }
    // The id travels with the item; OnAdd reads it back from here, so the sorting or wording of
    // the rows does not matter to it.
    item->setData(Qt::UserRole, id);
    return item;
}

void CQXCustomizeDlg::Fill(int selectButton)
{
    // Read before clear(), which loses the current row.
    const int availableRow = m_available->currentRow();
    m_available->clear();
    for (int id : m_layout.Available(m_known))
        Item(id, m_available);
    m_buttons->clear();
    for (int id : m_layout.Ids())
        Item(id, m_buttons);
    // Keeps the position rather than the command: if row 4 of 5 was selected and one command went
    // away, min(4, 3) selects the new last row. An empty list gives -1, no selection.
    m_available->setCurrentRow(std::min(availableRow, m_available->count() - 1));
    m_buttons->setCurrentRow(selectButton);
    UpdateButtons();
}

void CQXCustomizeDlg::UpdateButtons()
{
    const int row = m_buttons->currentRow();
    m_add->setEnabled(m_available->currentRow() >= 0);
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    // With four buttons, row 3 fails 3 + 1 < 4, so the last button cannot move down; row 0
    // likewise cannot move up.
    m_down->setEnabled(row >= 0 && row + 1 < m_buttons->count());
}

void CQXCustomizeDlg::OnAdd()
{
    QListWidgetItem* item = m_available->currentItem();
    if (!item)
        return;
    // After the selected button, else at the end.
    const int at = m_buttons->currentRow() >= 0 ? m_buttons->currentRow() + 1 : -1;
    // Fill selects the new button, so repeated adds line up behind one another: with row 2
    // selected the first is asked to go to 3, the next to 4.
    const int index = m_layout.Add(item->data(Qt::UserRole).toInt(), at);
    if (index >= 0)
        Fill(index);
}

void CQXCustomizeDlg::OnRemove()
{
    const int row = m_buttons->currentRow();
    // Selects the button that moved into the gap, or the new last one: removing row 3 of four
    // gives min(3, 2) = 2, and removing the sole button gives -1.
    if (m_layout.Remove(row))
        Fill(std::min(row, static_cast<int>(m_layout.Ids().size()) - 1));
}

void CQXCustomizeDlg::OnMove(int by)
{
    const int to = m_layout.Move(m_buttons->currentRow(), by);
    if (to >= 0)
        Fill(to);
}
