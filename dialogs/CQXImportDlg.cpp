/*
 * Shows bookmarks from one of three sources as a tree and returns the address of the link chosen.
 * The caller sets m_source and the related fields first; exec then sets the title, fills the tree
 * and decides whether the dialog is shown at all. Each link item carries its address under
 * kUrlRole and folders carry none, so an empty address is the one test that keeps folders from
 * being chosen. Selection changes drive the address field and the OK button, and accept copies the
 * current address to m_address.
 */
#include "dialogs/CQXImportDlg.h"

#include "dialogs/CQXNsUserDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kUrlRole = Qt::UserRole;
}

CQXImportDlg::CQXImportDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_165"));
    setWindowTitle(tr("Import"));
    auto* row = new QHBoxLayout(this);
    auto* col = new QVBoxLayout;
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("ctl_1094"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setMinimumSize(fontMetrics().averageCharWidth() * 48, fontMetrics().height() * 14);
    col->addWidget(m_tree, 1);
    auto* addressRow = new QHBoxLayout;
    auto* label = new QLabel(tr("Address (URL):"), this);
    label->setObjectName(QStringLiteral("ctl_1168"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("ctl_1095"));
    m_edit->setReadOnly(true);
    label->setBuddy(m_edit);
    addressRow->addWidget(label);
    addressRow->addWidget(m_edit, 1);
    col->addLayout(addressRow);
    row->addLayout(col, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         Qt::Vertical, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    // Nothing is selected yet; OnSelectionChanged enables the button once a link is current.
    m_ok->setEnabled(false);
    row->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CQXImportDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        // The topic follows the source: 196896 for source 1, 196897 for both others.
        if (m_showHelp)
            m_showHelp(m_source == 1 ? 196896 : 196897);
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
    // A folder only opens or closes on a double click; a link is taken.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && !item->data(0, kUrlRole).toString().isEmpty())
            accept();
    });
}

int CQXImportDlg::exec()
{
    // The title depends on m_source, which the caller sets after construction.
    setWindowTitle(m_source == 1   ? tr("Import Internet Explorer Favorites")
                   : m_source == 0 ? tr("Import Netscape Bookmarks")
                                   : tr("Import Bookmarks"));
    // Loading runs on this thread and can take a while. Each override must be paired with one
    // restore, or the wait cursor stays on for the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool filled = FillTree();
    QApplication::restoreOverrideCursor();
    // Source 1 opens even with an empty tree; the other sources return here without being shown.
    if (!filled && m_source != 1)
        return QDialog::Rejected;
    return QDialog::exec();
}

bool CQXImportDlg::FillTree()
{
    m_tree->clear();
    // Clears the address field and disables OK without relying on the tree to send a selection
    // signal.
    OnSelectionChanged();
    QXBookmarkItem root;
    CQXBkmark bookmarks(m_home);
    bool ok = false;
    if (m_source == 1) {
        // Loading is tried only if the search succeeded, because && stops at the first false.
        ok = bookmarks.FindIEFavorites() && bookmarks.LoadIEFavorites(root);
    } else if (m_source == 0) {
        // A chooser set by the caller replaces the profile dialog, so the import can run without
        // that prompt.
        const CQXBkmark::ProfileChooser choose =
            m_chooseProfile ? m_chooseProfile : [this](const QStringList& names) { return CQXNsUserDlg::Choose(names, this); };
        ok = bookmarks.FindNetscapeBookmarks(true, choose) && bookmarks.LoadNetscapeBookmarks(root);
    } else {
        // A file that can be read but holds no links counts as a failure too.
        ok = CQXBkmark::ReadBookmarkHtml(m_file, root) && CQXBkmark::CountLinks(root) > 0;
    }
    // The root itself gets no item: its children become the top level of the tree.
    if (ok)
        AddItems(root, nullptr);
    return ok;
}

// Adds the children of a folder in their order and calls itself for each subfolder. A null parent
// means the top level. The items belong to the tree, which deletes them on clear.
void CQXImportDlg::AddItems(const QXBookmarkItem& folder, QTreeWidgetItem* parent)
{
    QStyle* st = style();
    for (const QXBookmarkItem& c : folder.children) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, c.title);
        if (c.IsFolder()) {
            item->setIcon(0, st->standardIcon(QStyle::SP_DirIcon));
            AddItems(c, item);
        } else {
            // Only links get this role. A folder's role stays unset and reads back as an empty
            // string.
            item->setData(0, kUrlRole, c.url);
            item->setToolTip(0, c.url);
            item->setIcon(0, QIcon::fromTheme(QStringLiteral("text-html"), st->standardIcon(QStyle::SP_FileIcon)));
        }
    }
}

// Runs on each change of the current item and once before a fill. With no item, or with a folder,
// the address is empty and OK is disabled.
void CQXImportDlg::OnSelectionChanged()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const QString url = item ? item->data(0, kUrlRole).toString() : QString();
    m_edit->setText(url);
    m_ok->setEnabled(!url.isEmpty());
}

void CQXImportDlg::accept()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const QString url = item ? item->data(0, kUrlRole).toString() : QString();
    // With a folder or nothing current the dialog stays open and m_address keeps its old value.
    if (url.isEmpty())
        return;
    m_address = url;
    QDialog::accept();
}
