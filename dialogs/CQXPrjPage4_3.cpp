/*
 * Edits which addresses a project may load from: protocols, the reach over servers and
 * directories, and an ordered list of include and exclude rules. Load copies the record's rules
 * into m_rules, the buttons change that copy, and Store assigns it back along with the form's
 * fields. After each change to m_rules, FillRows rebuilds the rows so that they match the rules by
 * index. ChoicesChanged tells listeners about a new server choice or a changed rule, and they can
 * read the unsaved state through AllServersChosen and Rules.
 */
#include "dialogs/CQXPrjPage4_3.h"

#include "dialogs/CQXUrlFilter.h"
#include "dialogs/QXDialogControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

CQXPrjPage4_3::CQXPrjPage4_3(QWidget* parent) : CQXPrjPage(176, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* protocols = new QGroupBox(tr("Protocols"), this);
    auto* pl = new QHBoxLayout(protocols);
    // The position is also the bit number in the protocol mask: HTTP 1, HTTPS 2, FTP 4, File 8.
    // Load, Store and ProtocolText rely on this order.
    const char* names[4] = {"HTTP", "HTTPS", "FTP", "File"};
    for (int i = 0; i < 4; ++i) {
        m_proto[i] = QXCheck(protocols, 1130 + i, tr(names[i]));
        pl->addWidget(m_proto[i]);
    }
    col->addWidget(protocols);
    auto* from = new QGroupBox(tr("Load Files from"), this);
    auto* fl = new QHBoxLayout(from);
    // Radio buttons exclude each other within one parent, so a separate box for each pair keeps
    // the server choice and the directory choice independent.
    auto* server = new QGroupBox(tr("Server"), from);
    auto* sl = new QVBoxLayout(server);
    m_startServer = QXRadio(server, 1030, tr("The starting Server only"));
    m_allServers = QXRadio(server, 1032, tr("All Servers"));
    sl->addWidget(m_startServer);
    sl->addWidget(m_allServers);
    auto* dirs = new QGroupBox(tr("Directory"), from);
    auto* dl = new QVBoxLayout(dirs);
    m_belowStart = QXRadio(dirs, 1033, tr("Within the starting Dir. && below"));
    m_allDirs = QXRadio(dirs, 1034, tr("All Directories"));
    dl->addWidget(m_belowStart);
    dl->addWidget(m_allDirs);
    fl->addWidget(server);
    fl->addWidget(dirs);
    col->addWidget(from);

    auto* bar = new QHBoxLayout;
    m_insert = new QToolButton(this);
    m_edit = new QToolButton(this);
    m_remove = new QToolButton(this);
    const std::tuple<QToolButton*, int, const char*, const char*> buttons[3] = {
        {m_insert, 32821, "Insert New Filter", "list-add"},
        {m_edit, 32820, "Edit Filter", "document-edit"},
        {m_remove, 32822, "Remove Filter", "list-remove"}};
    for (const auto& [b, id, tip, icon] : buttons) {
        b->setObjectName(QStringLiteral("ctl_%1").arg(id));
        b->setToolTip(tr(tip));
        b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
        // An icon theme without these names gives a null icon. The button then shows the first
        // letter of its tip, in English I, E or R.
        if (b->icon().isNull())
            b->setText(tr(tip).left(1));
        bar->addWidget(b);
    }
    bar->addStretch();
    col->addLayout(bar);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ctl_1129"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({tr(" "), tr("Protocol"), tr("Server"), tr("Directory"), tr("File")});
    col->addWidget(m_list, 1);

    // One connection covers both server buttons, since m_allServers toggles whichever of the two
    // is picked.
    connect(m_allServers, &QRadioButton::toggled, this, &CQXPrjPage4_3::ChoicesChanged);
    connect(m_insert, &QToolButton::clicked, this, [this] { EditRule(-1); });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        // EditRule takes -1 as a request to insert, so a missing selection is turned into row 0
        // here.
        EditRule(std::max(0, m_list->indexOfTopLevelItem(m_list->currentItem())));
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { EditRule(m_list->indexOfTopLevelItem(item)); });
    connect(m_remove, &QToolButton::clicked, this, [this] {
        const int row = std::max(0, m_list->indexOfTopLevelItem(m_list->currentItem()));
        if (row >= m_rules.GetSize())
            return;
        CQXUrlArray kept;
        for (int i = 0; i < m_rules.GetSize(); ++i)
            if (i != row)
                kept.Add(std::make_unique<CQXUrl>(*m_rules.GetAt(i)));
        m_rules = kept;
        // Keeps the selection at the same position where it can. Removing row 2 of three rules
        // selects row 1; removing the only rule passes -1, which selects nothing.
        FillRows(std::min(row, m_rules.GetSize() - 1));
        emit ChoicesChanged();
    });
}

QString CQXPrjPage4_3::ProtocolText(int mask)
{
    switch (mask) {
    case 1: return QStringLiteral("http");
    case 2: return QStringLiteral("https");
    case 4: return QStringLiteral("ftp");
    case 8: return QStringLiteral("file");
    default: return tr("All");
    }
}

// Reads the radio button, so the answer is the choice on screen even before Store.
bool CQXPrjPage4_3::AllServersChosen() const { return m_allServers->isChecked(); }

void CQXPrjPage4_3::Load(const QXSettingsForm& f)
{
    for (int i = 0; i < 4; ++i)
        m_proto[i]->setChecked((f.protocols & (1 << i)) != 0);
    (f.allServers ? m_allServers : m_startServer)->setChecked(true);
    (f.startingFolderOnly ? m_belowStart : m_allDirs)->setChecked(true);
    // m_record must be set before Load for its rules to appear; without it m_rules stays as it
    // was.
    if (m_record)
        m_rules = m_record->urlFilters;
    FillRows(0);
}

bool CQXPrjPage4_3::Store(QXSettingsForm& f)
{
    // Built from nothing, so bits outside these four do not survive. HTTP and FTP checked give 1 +
    // 4 = 5.
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (m_proto[i]->isChecked())
            mask |= 1 << i;
    f.protocols = mask;
    f.allServers = m_allServers->isChecked();
    f.startingFolderOnly = m_belowStart->isChecked();
    if (m_record)
        m_record->urlFilters = m_rules;
    return true;
}

// Row i shows rule i, the match that EditRule and the remove button depend on. A select outside
// the rows, such as -1, or 0 in an empty list, is ignored.
void CQXPrjPage4_3::FillRows(int select)
{
    m_list->clear();
    for (int i = 0; i < m_rules.GetSize(); ++i) {
        const CQXUrl* r = m_rules.GetAt(i);
        auto* item = new QTreeWidgetItem(m_list, {r->action ? QStringLiteral("+") : QStringLiteral("-"),
                                                  ProtocolText(r->protocols), QString::fromStdString(r->serverPattern),
                                                  QString::fromStdString(r->directoryPattern),
                                                  QString::fromStdString(r->filePattern)});
        item->setToolTip(0, r->action ? tr("Include") : tr("Exclude"));
    }
    if (select >= 0 && select < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(select));
    // These depend on the number of rules and not on the selection, because both buttons fall back
    // to row 0.
    m_edit->setEnabled(m_rules.GetSize() > 0);
    m_remove->setEnabled(m_rules.GetSize() > 0);
}

// A negative row appends a new rule; any other row is edited in place and keeps its position in
// the list. The dialog works on its own values, so leaving it without accepting changes nothing in
// m_rules.
void CQXPrjPage4_3::EditRule(int row)
{
    CQXUrlFilter dlg(this);
    const bool insert = row < 0;
    if (!insert) {
        if (row >= m_rules.GetSize())
            return;
        const CQXUrl* r = m_rules.GetAt(row);
        dlg.m_action = r->action;
        dlg.m_protocols = r->protocols;
        dlg.m_server = r->serverPattern;
        dlg.m_directory = r->directoryPattern;
        dlg.m_file = r->filePattern;
    }
    if (dlg.exec() != QDialog::Accepted)
        return;
    auto rule = std::make_unique<CQXUrl>();
    rule->action = dlg.m_action;
    rule->protocols = dlg.m_protocols;
    rule->serverPattern = dlg.m_server;
    rule->directoryPattern = dlg.m_directory;
    rule->filePattern = dlg.m_file;
    if (insert) {
        m_rules.Add(std::move(rule));
        // Points row at the appended rule so that FillRows selects it.
        row = m_rules.GetSize() - 1;
    } else {
        *m_rules.GetAt(row) = *rule;
    }
    FillRows(row);
    emit ChoicesChanged();
}
