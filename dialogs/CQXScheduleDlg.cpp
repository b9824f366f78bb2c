/*
 * Shows the schedule as a list of project paths with fields for the selected entry, while m_editor
 * holds the entries being edited. An action that changes the selection or the list first hands
 * ReadFields() to the editor and then redraws from it through FillTree() or ShowEntry(). m_filling
 * is set while widgets are being filled, so that their signals are not taken for user input.
 * InitDialog() fills the editor from m_schedule, accept() commits the result to it, and reject()
 * empties it.
 */
#include "dialogs/CQXScheduleDlg.h"
#include "dialogs/QXDialogHelp.h"

#include "dialogs/CQXTimer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These ids also end the object names of the toolbar actions, as in cmd_32816, and
// UpdateToolbarStates() reads them back from there.
constexpr int kInsert = 32816;
constexpr int kRemove = 32817;
constexpr int kUp = 32818;
constexpr int kDown = 32819;

// The position is the entry's type in QXScheduleFields, so the order is fixed. "Following
// Previous" must stay last, because it is left out by ending the loop one item early.
const char* const kIntervals[] = {"Disabled", "Daily", "Weekly", "Monthly", "Yearly", "Every", "Following Previous"};
// Positions are the stored values here and in the months: Sunday is 0 and January is 0, as
// ReadFields() takes the combo box index unchanged.
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};

// The list: root-level items only, reordered by dragging one onto another.
class ScheduleTree : public QTreeWidget {
public:
    explicit ScheduleTree(QWidget* parent) : QTreeWidget(parent) {}
    std::function<void(int dragged, int target)> onDrop;

protected:
    // Replaces the base class's handling, so the tree moves no items itself. The callback changes
    // the editor's order and the list is then rebuilt from it.
    void dropEvent(QDropEvent* event) override {
        const int dragged = currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
        QTreeWidgetItem* over = itemAt(event->position().toPoint());
        // A drop on the empty area below the rows gives a target of -1, which is passed on for the
        // editor to deal with.
        const int target = over ? indexOfTopLevelItem(over) : -1;
        // The tree is also the source of the drag, and after a move action it would remove the
        // dragged row. IgnoreAction tells it that nothing was moved.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (onDrop && dragged >= 0) onDrop(dragged, target);
    }
};

}  // namespace

CQXScheduleDlg::CQXScheduleDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Schedule"));
    setObjectName(QStringLiteral("dialog_173"));
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(tr("Projects:"), this));
    header->addStretch(1);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolbar_178"));
    m_toolBar->setIconSize(QSize(16, 16));
    struct Button { int id; const char* theme; const char* tip; };
    for (const Button& b : {Button{kInsert, "list-add", "Insert New Project"},
                            Button{kRemove, "list-remove", "Remove Project"},
                            Button{kUp, "go-up", "Move Project Up"},
                            Button{kDown, "go-down", "Move Project Down"}}) {
        QAction* a = m_toolBar->addAction(QIcon::fromTheme(QString::fromLatin1(b.theme)), tr(b.tip));
        a->setObjectName(QStringLiteral("cmd_%1").arg(b.id));
        a->setToolTip(tr(b.tip));
        // The lambda needs its own copy of the id, because b refers to a temporary list that is
        // gone after the loop.
        const int id = b.id;
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    header->addWidget(m_toolBar);
    left->addLayout(header);
    auto* tree = new ScheduleTree(this);
    m_tree = tree;
    m_tree->setObjectName(QStringLiteral("1104"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    m_tree->setMinimumSize(260, 240);
    // Both indexes refer to the order before the move. The fields are read before FillTree()
    // overwrites them, so pending edits reach the editor.
    tree->onDrop = [this](int dragged, int target) {
        m_editor.Drop(dragged, target, ReadFields());
        FillTree();
    };
    left->addWidget(m_tree, 1);
    columns->addLayout(left, 1);

    auto* group = new QGroupBox(this);
    auto* form = new QVBoxLayout(group);
    auto addLabelled = [&](const QString& label, QWidget* w) {
        form->addWidget(new QLabel(label, group));
        form->addWidget(w);
    };
    m_interval = new QComboBox(group);
    m_interval->setObjectName(QStringLiteral("1106"));
    addLabelled(tr("Download Intervals:"), m_interval);
    m_timer = new CQXTimer(group);
    m_timer->setObjectName(QStringLiteral("1107"));
    addLabelled(tr("Time:"), m_timer);
    m_weekday = new QComboBox(group);
    m_weekday->setObjectName(QStringLiteral("1109"));
    for (const char* d : kWeekdays) m_weekday->addItem(tr(d));
    addLabelled(tr("Weekday:"), m_weekday);
    m_day = new QSpinBox(group);
    m_day->setObjectName(QStringLiteral("1111"));
    m_day->setRange(1, 31);
    addLabelled(tr("Day:"), m_day);
    m_month = new QComboBox(group);
    m_month->setObjectName(QStringLiteral("1110"));
    for (const char* m : kMonths) m_month->addItem(tr(m));
    addLabelled(tr("Month:"), m_month);
    m_hangUp = new QCheckBox(tr("Auto Disconnect"), group);
    m_hangUp->setObjectName(QStringLiteral("1130"));
    m_shutdown = new QCheckBox(tr("Auto Shutdown"), group);
    m_shutdown->setObjectName(QStringLiteral("1131"));
    form->addWidget(m_hangUp);
    form->addWidget(m_shutdown);
    form->addStretch(1);
    columns->addWidget(group);
    outer->addLayout(columns, 1);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(box, &QDialogButtonBox::accepted, this, &CQXScheduleDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CQXScheduleDlg::reject);
    outer->addWidget(box);
    QXDialogHelp::Attach(this, box, 0x30220);

    connect(m_interval, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Refilling the combo box changes its index too, and ShowEntry() then sets the time format
        // and field states itself.
        if (m_filling) return;
        m_timer->SetLocaleFormat(QXScheduleEditor::UsesLocaleTime(i));
        UpdateFieldStates(false);
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelection(); });
    // A default that callers can replace, since m_browse is public. A cancelled file dialog gives
    // an empty string, which RunCommand() takes as no insertion.
    m_browse = [this](const std::string& start) {
        return QFileDialog::getOpenFileName(this, tr("Open Project File"), QString::fromStdString(start),
                                            tr("Quarrydex Project File (*.qxp)"))
            .toStdString();
    };
}

int CQXScheduleDlg::exec()
{
    InitDialog();
    return QDialog::exec();
}

void CQXScheduleDlg::InitDialog()
{
    m_editor.Fill(m_schedule);
    FillTree();
}

QXScheduleFields CQXScheduleDlg::ReadFields() const
{
    QXScheduleFields f;
    f.type = m_interval->currentIndex();
    // timeValid carries the timer's verdict, so the editor can tell whether the hour, minute and
    // second are usable.
    f.timeValid = m_timer->GetTime(f.hour, f.minute, f.second);
    f.weekday = m_weekday->currentIndex();
    f.month = m_month->currentIndex();
    f.dayText = m_day->text().toStdString();
    f.hangUp = m_hangUp->isChecked();
    f.shutdown = m_shutdown->isChecked();
    return f;
}

void CQXScheduleDlg::FillTree()
{
    // clear() and setCurrentItem() both emit currentItemChanged. Without the flag,
    // OnTreeSelection() would select entries in the editor in the middle of the rebuild.
    m_filling = true;
    m_tree->clear();
    for (int i = 0; i < m_editor.Count(); ++i) {
        // Giving the tree as parent appends a top-level item, so row i is editor entry i.
        // Selection and dragging rely on this match.
        auto* item = new QTreeWidgetItem(m_tree);
        item->setText(0, QString::fromStdString(m_editor.Entry(i).path));
        item->setIcon(0, QIcon::fromTheme(QStringLiteral("text-x-generic")));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    }
    if (m_editor.Selected() >= 0) m_tree->setCurrentItem(m_tree->topLevelItem(m_editor.Selected()));
    m_filling = false;
    ShowEntry();
    UpdateToolbarStates();
}

void CQXScheduleDlg::SelectItem(int index)
{
    // A negative index or one past the end leaves no current item. The editor learns of the change
    // through currentItemChanged.
    m_tree->setCurrentItem(index >= 0 ? m_tree->topLevelItem(index) : nullptr);
}

void CQXScheduleDlg::OnTreeSelection()
{
    if (m_filling) return;
    const int index = m_tree->currentItem() ? m_tree->indexOfTopLevelItem(m_tree->currentItem()) : -1;
    // The fields still show the entry being left, so they must be read here, before ShowEntry()
    // fills them with the new one.
    m_editor.Select(index, ReadFields());
    ShowEntry();
    UpdateToolbarStates();
}

void CQXScheduleDlg::OfferFollowingPrevious()
{
    m_interval->clear();
    // Seven items include "Following Previous"; six stop at "Every". The list is rebuilt for each
    // entry shown, which loses the current index, so ShowEntry() sets it afterwards.
    const int n = m_editor.OffersFollowingPrevious() ? 7 : 6;
    for (int i = 0; i < n; ++i) m_interval->addItem(tr(kIntervals[i]));
}

void CQXScheduleDlg::ShowEntry()
{
    // The old value is restored rather than false, so a call made while the flag is already set
    // does not lift the caller's guard early.
    const bool was = m_filling;
    m_filling = true;
    OfferFollowingPrevious();
    if (m_editor.Selected() < 0) {
        m_filling = was;
        UpdateFieldStates(true);
        return;
    }
    const QXScheduleFields f = m_editor.Show();
    m_interval->setCurrentIndex(f.type);
    m_timer->SetTime(f.hour, f.minute, f.second);
    m_timer->SetLocaleFormat(QXScheduleEditor::UsesLocaleTime(f.type));
    m_weekday->setCurrentIndex(f.weekday);
    m_month->setCurrentIndex(f.month);
    // atoi() gives 0 for empty or non-numeric text, and the spin box's range of 1 to 31 then
    // raises it to 1; in the same way 40 would become 31.
    m_day->setValue(std::atoi(f.dayText.c_str()));
    m_hangUp->setChecked(f.hangUp);
    m_shutdown->setChecked(f.shutdown);
    m_filling = was;
    // Needed here because the interval's own handler was held back while the fields were being
    // filled.
    UpdateFieldStates(false);
}

void CQXScheduleDlg::UpdateFieldStates(bool noEntry)
{
    const QXScheduleFieldStates s = QXScheduleEditor::States(noEntry, m_interval->currentIndex());
    m_interval->setEnabled(s.interval);
    m_timer->setEnabled(s.time);
    m_weekday->setEnabled(s.weekday);
    m_day->setEnabled(s.day);
    m_month->setEnabled(s.month);
    m_hangUp->setEnabled(s.checks);
    m_shutdown->setEnabled(s.checks);
}

bool CQXScheduleDlg::IsCommandEnabled(int id) const
{
    switch (id) {
    case kInsert: return m_editor.CanInsert();
    case kRemove: return m_editor.CanRemove();
    case kUp: return m_editor.CanMoveUp();
    case kDown: return m_editor.CanMoveDown();
    default: return false;
    }
}

void CQXScheduleDlg::UpdateToolbarStates()
{
    // mid(4) cuts off "cmd_", so cmd_32818 gives 32818. A name without a number would give 0,
    // which IsCommandEnabled() answers with false.
    for (QAction* a : m_toolBar->actions()) a->setEnabled(IsCommandEnabled(a->objectName().mid(4).toInt()));
}

bool CQXScheduleDlg::RunCommand(int id)
{
    // Tested again here because RunCommand() is public and can be called without the toolbar,
    // whose buttons are disabled.
    if (!IsCommandEnabled(id)) return false;
    switch (id) {
    case kInsert: {
        const std::string path = m_browse ? m_browse(m_startPath) : std::string();
        // Returns before the editor or the list is touched, both on cancelling and when no
        // m_browse is set.
        if (path.empty()) return false;
        m_editor.Insert(path, ReadFields());
        break;
    }
    case kRemove: m_editor.Remove(ReadFields()); break;
    case kUp: m_editor.MoveUp(ReadFields()); break;
    case kDown: m_editor.MoveDown(ReadFields()); break;
    default: return false;
    }
    // Shows the editor's new order and selection, and refreshes the toolbar, whose commands may
    // have become possible or impossible.
    FillTree();
    return true;
}

void CQXScheduleDlg::accept()
{
    // The fields go along because edits to the selected entry reach the editor only when something
    // asks for them.
    m_editor.Commit(ReadFields(), m_schedule);
    QDialog::accept();
}

void CQXScheduleDlg::reject()
{
    // Escape and closing the window also arrive here, so they empty the schedule just as Cancel
    // does.
    m_schedule.RemoveAll();
    QDialog::reject();
}
