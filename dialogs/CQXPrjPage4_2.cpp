/*
 * Edits which file types a project takes: eight groups with a check box each, and for each group a
 * list of extensions with size limits. The group boxes reach the form's mask only in Store, while
 * extension changes go straight into the lists of m_record. FillExtensions copies the selected
 * group's list into the widgets and StoreGroup copies the widgets back, so edits survive a change
 * of group or list only if StoreGroup runs first. m_shownGroup and m_shownExt remember what the
 * widgets show, since the current row has already moved when its signal arrives.
 */
#include "dialogs/CQXPrjPage4_2.h"

#include "dialogs/QXDialogControls.h"
#include "model/CQXDoc.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Row i of m_groups is made from kGroups[i], and Load, Store and StoreGroup use the row number as
// an index here, so the list widget must not be sorted or filtered. The order is that of display,
// not of the bits: Other, with bit 64, comes last.
struct Group { const char* text; int bit; };
constexpr Group kGroups[8] = {{"HTML", 1}, {"Image", 2}, {"Audio", 8}, {"Video", 16},
                              {"Java", 32}, {"Document", 128}, {"Archive", 256}, {"Other", 64}};

QXFileTypeEntry* EntryAt(CQXCustomArray* list, int i)
{
    return list ? static_cast<QXFileTypeEntry*>(list->GetAt(i)) : nullptr;
}
} // namespace

CQXPrjPage4_2::CQXPrjPage4_2(QWidget* parent) : CQXPrjPage(175, parent)
{
    auto* row = new QHBoxLayout(this);
    auto* types = new QGroupBox(tr("File Types"), this);
    auto* tl = new QVBoxLayout(types);
    m_groups = new QListWidget(types);
    m_groups->setObjectName(QStringLiteral("ctl_1125"));
    for (const Group& g : kGroups) {
        auto* item = new QListWidgetItem(tr(g.text), m_groups);
        item->setData(Qt::UserRole, g.bit);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    tl->addWidget(m_groups);
    row->addWidget(types);

    auto* exts = new QGroupBox(tr("File Extensions"), this);
    auto* el = new QGridLayout(exts);
    m_exts = new QListWidget(exts);
    m_exts->setObjectName(QStringLiteral("ctl_1126"));
    // Spans six rows, beside the edit field and the five buttons.
    el->addWidget(m_exts, 0, 0, 6, 1);
    m_edit = QXEdit(exts, 1127);
    m_edit->setMaxLength(QXFileTypeEntry::kMaxExtension);
    m_add = QXButton(exts, 1128, tr("<<"));
    m_remove = QXButton(exts, 1129, tr(">>"));
    m_checkAll = QXButton(exts, 1130, tr("Check All"));
    m_clearAll = QXButton(exts, 1131, tr("Clear All"));
    m_reset = QXButton(exts, 1132, tr("Reset"));
    el->addWidget(m_edit, 0, 1);
    el->addWidget(m_add, 1, 1);
    el->addWidget(m_remove, 2, 1);
    el->addWidget(m_checkAll, 3, 1);
    el->addWidget(m_clearAll, 4, 1);
    el->addWidget(m_reset, 5, 1);
    m_minOn = QXCheck(exts, 1328, tr("Min. File Size:"));
    m_min = QXEdit(exts, 1330);
    m_maxOn = QXCheck(exts, 1327, tr("Max. File Size:"));
    m_max = QXEdit(exts, 1329);
    m_same = QXCheck(exts, 1133, tr("Same"));
    el->addWidget(m_minOn, 6, 0);
    el->addWidget(m_min, 6, 1);
    el->addWidget(m_maxOn, 7, 0);
    el->addWidget(m_max, 7, 1);
    el->addWidget(m_same, 8, 0);
    row->addWidget(exts, 1);

    // m_shownGroup still names the group being left, so StoreGroup saves its boxes and limits to
    // its own list before FillExtensions replaces them. In the other order those edits would be
    // lost.
    connect(m_groups, &QListWidget::currentRowChanged, this, [this] {
        StoreGroup();
        FillExtensions();
    });
    connect(m_groups, &QListWidget::itemChanged, this, [this] { UpdateControls(); });
    // The limit fields still hold the values of the row being left, m_shownExt. They are read into
    // that entry before the index moves on and ShowSizeLimits overwrites them.
    connect(m_exts, &QListWidget::currentRowChanged, this, [this] {
        if (CQXCustomArray* list = SelectedList(); QXFileTypeEntry* e = EntryAt(list, m_shownExt))
            ReadSizeLimits(*e);
        m_shownExt = m_exts->currentRow();
        ShowSizeLimits();
        UpdateControls();
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(m_add, &QPushButton::clicked, this, [this] {
        CQXCustomArray* list = SelectedList();
        const QString text = m_edit->text().trimmed();
        if (!list || text.isEmpty())
            return;
        // Saves the check boxes first, because FillExtensions below rebuilds the rows from the
        // list.
        StoreGroup();
        QXFileTypeEntry e = QXFileTypeEntry::Make(text.toStdString());
        // With Same checked the new entry takes the limits in the fields, and ReadSizeLimits gives
        // them to the existing entries too. Otherwise it keeps what Make set.
        if (m_same->isChecked())
            ReadSizeLimits(e);
        list->Add(&e);
        m_edit->clear();
        FillExtensions();
        m_exts->setCurrentRow(m_exts->count() - 1);
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        CQXCustomArray* list = SelectedList();
        const int row = m_exts->currentRow();
        if (!list || row < 0)
            return;
        // Rows and entries are matched by index, so the boxes must be saved before RemoveAt shifts
        // the later entries. The removed text returns to the edit field, from where it can be
        // added again.
        StoreGroup();
        m_edit->setText(m_exts->item(row)->text());
        list->RemoveAt(row);
        m_shownExt = -1;
        FillExtensions();
    });
    for (QPushButton* b : {m_checkAll, m_clearAll})
        connect(b, &QPushButton::clicked, this, [this, b] {
            for (int i = 0; i < m_exts->count(); ++i)
                m_exts->item(i)->setCheckState(b == m_checkAll ? Qt::Checked : Qt::Unchecked);
        });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (!m_record)
            return;
        m_edit->clear();
        // Resets all eight groups, not just the selected one. StoreGroup must not run between this
        // and FillExtensions, or the old boxes would be written over the defaults.
        for (const Group& g : kGroups)
            CQXDoc::SetDefaultFileTypes(*m_record->GetFileTypeList(g.bit), g.bit);
        m_shownExt = -1;
        FillExtensions();
    });
    // A limit field accepts typing only while its box is both checked and enabled. ShowSizeLimits
    // disables the boxes when there is no entry to edit.
    for (QCheckBox* b : {m_minOn, m_maxOn})
        connect(b, &QCheckBox::toggled, this, [this] {
            m_min->setEnabled(m_minOn->isChecked() && m_minOn->isEnabled());
            m_max->setEnabled(m_maxOn->isChecked() && m_maxOn->isEnabled());
        });
}

// Null without a selected group or a record, so callers test the result. It follows the current
// row, whereas StoreGroup goes by m_shownGroup; the two differ while a change of group is being
// handled.
CQXCustomArray* CQXPrjPage4_2::SelectedList() const
{
    QListWidgetItem* g = m_groups->currentItem();
    return g && m_record ? m_record->GetFileTypeList(g->data(Qt::UserRole).toInt()) : nullptr;
}

void CQXPrjPage4_2::Load(const QXSettingsForm& f)
{
    // With signals on, each changed box would run UpdateControls and setCurrentRow would fill the
    // extensions once more. The direct call to FillExtensions refreshes the page even when the row
    // stays the same.
    const QSignalBlocker block(m_groups);
    for (int i = 0; i < m_groups->count(); ++i)
        m_groups->item(i)->setCheckState((f.fileTypeMask & kGroups[i].bit) ? Qt::Checked : Qt::Unchecked);
    if (m_groups->currentRow() < 0)
        m_groups->setCurrentRow(0);
    FillExtensions();
}

bool CQXPrjPage4_2::Store(QXSettingsForm& f)
{
    StoreGroup();
    // The low nine bits are rebuilt from the rows and the higher ones pass through. For example,
    // 1027 (1024 + 2 + 1) with only Audio checked becomes 1024 + 8 = 1032.
    int mask = f.fileTypeMask & ~511;
    for (int i = 0; i < m_groups->count(); ++i)
        if (m_groups->item(i)->checkState() == Qt::Checked)
            mask |= kGroups[i].bit;
    f.fileTypeMask = mask;
    return true;
}

void CQXPrjPage4_2::FillExtensions()
{
    // Otherwise clear() could emit currentRowChanged, whose handler would read the old limit
    // fields into an entry of the newly selected list.
    const QSignalBlocker block(m_exts);
    m_exts->clear();
    m_shownGroup = m_groups->currentRow();
    m_shownExt = -1;
    if (CQXCustomArray* list = SelectedList()) {
        for (int i = 0; i < list->GetSize(); ++i) {
            QXFileTypeEntry* e = EntryAt(list, i);
            auto* item = new QListWidgetItem(QString::fromStdString(std::string(e->GetExtension())), m_exts);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(e->enabled ? Qt::Checked : Qt::Unchecked);
        }
    }
    // "Same" when every entry has the same limits.
    bool same = true;
    // Entry 0 is compared with the others until one differs; an empty list or a single entry
    // counts as the same. ReadSizeLimits stores size 0 for a limit that is off, so such entries
    // compare equal.
    if (CQXCustomArray* list = SelectedList(); list && list->GetSize() > 0) {
        const QXFileTypeEntry* a = EntryAt(list, 0);
        for (int i = 1; i < list->GetSize() && same; ++i) {
            const QXFileTypeEntry* b = EntryAt(list, i);
            same = a->minLimitOn == b->minLimitOn && a->maxLimitOn == b->maxLimitOn &&
                   a->minSize == b->minSize && a->maxSize == b->maxSize;
        }
    }
    m_same->setChecked(same);
    ShowSizeLimits();
    UpdateControls();
}

// The check boxes and the shown entry's limits into the list.
void CQXPrjPage4_2::StoreGroup()
{
    // m_shownGroup is -1 until the first FillExtensions, when there is nothing on screen to save.
    if (m_shownGroup < 0 || !m_record)
        return;
    CQXCustomArray* list = m_record->GetFileTypeList(kGroups[m_shownGroup].bit);
    if (!list)
        return;
    for (int i = 0; i < m_exts->count() && i < list->GetSize(); ++i)
        EntryAt(list, i)->enabled = m_exts->item(i)->checkState() == Qt::Checked ? 1 : 0;
    // With no row chosen ShowSizeLimits displays entry 0, so the fields are read back into entry 0
    // as well.
    if (QXFileTypeEntry* e = EntryAt(list, m_shownExt >= 0 ? m_shownExt : 0); e && m_exts->count() > 0)
        ReadSizeLimits(*e);
}

// Turns the two fields from kilobytes into bytes: 1.5 with the minimum checked gives 1536. A
// checked box whose text is empty or not a number leaves the limit off. The method is const for
// the page only; with Same checked it also changes the other entries in the record.
void CQXPrjPage4_2::ReadSizeLimits(QXFileTypeEntry& e) const
{
    bool ok = false;
    // The C locale makes the point the decimal sign whatever the user's settings are.
    const double mn = QLocale::c().toDouble(m_min->text().trimmed(), &ok);
    e.minLimitOn = m_minOn->isChecked() && ok ? 1 : 0;
    e.minSize = e.minLimitOn ? mn * 1024 : 0;
    const double mx = QLocale::c().toDouble(m_max->text().trimmed(), &ok);
    e.maxLimitOn = m_maxOn->isChecked() && ok ? 1 : 0;
    e.maxSize = e.maxLimitOn ? mx * 1024 : 0;
    // Same spreads the limits over the whole shown group. If e is itself in that list, it is
    // merely assigned its own values.
    if (!m_same->isChecked() || !m_record || m_shownGroup < 0)
        return;
    CQXCustomArray* list = m_record->GetFileTypeList(kGroups[m_shownGroup].bit);
    for (int i = 0; list && i < list->GetSize(); ++i) {
        QXFileTypeEntry* o = EntryAt(list, i);
        o->minLimitOn = e.minLimitOn;
        o->minSize = e.minSize;
        o->maxLimitOn = e.maxLimitOn;
        o->maxSize = e.maxSize;
    }
}

void CQXPrjPage4_2::ShowSizeLimits()
{
    CQXCustomArray* list = SelectedList();
    QListWidgetItem* g = m_groups->currentItem();
    const int row = m_exts->currentRow() >= 0 ? m_exts->currentRow() : 0;
    // An unchecked group shows empty, disabled limits even if its entries have some.
    QXFileTypeEntry* e = g && g->checkState() == Qt::Checked ? EntryAt(list, row) : nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{m_minOn, m_maxOn})
        w->setEnabled(e != nullptr);
    m_minOn->setChecked(e && e->minLimitOn);
    m_maxOn->setChecked(e && e->maxLimitOn);
    m_min->setText(e && e->minLimitOn ? QString::fromStdString(QXSettingsForm::KilobyteText(e->minSize)) : QString());
    m_max->setText(e && e->maxLimitOn ? QString::fromStdString(QXSettingsForm::KilobyteText(e->maxSize)) : QString());
    // The check boxes emit toggled only when they change, so the fields are enabled here too. This
    // matters when the previous entry and this one both have a limit.
    m_min->setEnabled(e && e->minLimitOn);
    m_max->setEnabled(e && e->maxLimitOn);
}

// The extension controls depend on the group's own check box. The limit boxes and their fields are
// left to ShowSizeLimits.
void CQXPrjPage4_2::UpdateControls()
{
    QListWidgetItem* g = m_groups->currentItem();
    const bool on = g && g->checkState() == Qt::Checked;
    m_exts->setEnabled(on);
    m_edit->setEnabled(on);
    m_add->setEnabled(on && !m_edit->text().trimmed().isEmpty());
    m_remove->setEnabled(on && m_exts->currentRow() >= 0);
    m_checkAll->setEnabled(on && m_exts->count() > 0);
    m_clearAll->setEnabled(on && m_exts->count() > 0);
    m_same->setEnabled(on);
}
