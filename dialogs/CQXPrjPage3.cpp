/*
 * Shows how the contents tree is built and displayed, together with switches for viewing,
 * printing, file names and parsing, and reads them back. The choices are on/off values except for
 * the "Show only" count, which is the only field that can make Store fail. UpdateTreeFields keeps
 * dependent controls in step, both after Load and whenever one of the four controls it depends on
 * is toggled.
 */
#include "dialogs/CQXPrjPage3.h"

#include "dialogs/QXDialogControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CQXPrjPage3::CQXPrjPage3(QWidget* parent) : CQXPrjPage(147, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* tree = new QGroupBox(tr("Contents Tree"), this);
    auto* tl = new QVBoxLayout(tree);
    m_init = QXCheck(tree, 1071, tr("Initialize Tree before Download"));
    m_update = QXCheck(tree, 1052, tr("Update during Download"));
    m_expand = QXRadio(tree, 1057, tr("Expand all nodes"));
    m_collapse = QXRadio(tree, 1058, tr("Collapse all nodes"));
    // All six radios share the same parent and would exclude one another. A group for each pair
    // keeps them independent; without it, picking "Site Map" would clear "Expand all nodes".
    auto* g1 = new QButtonGroup(this);
    g1->addButton(m_expand);
    g1->addButton(m_collapse);
    m_structure = QXRadio(tree, 1033, tr("Site Structure"));
    m_map = QXRadio(tree, 1034, tr("Site Map"));
    auto* g2 = new QButtonGroup(this);
    g2->addButton(m_structure);
    g2->addButton(m_map);
    m_all = QXRadio(tree, 1030, tr("All Files"));
    m_html = QXRadio(tree, 1031, tr("Only HTML Files"));
    auto* g3 = new QButtonGroup(this);
    g3->addButton(m_all);
    g3->addButton(m_html);
    m_showOnly = QXCheck(tree, 1130, tr("Show only"));
    m_count = QXEdit(tree, 1302);
    m_onlyDownloaded = QXCheck(tree, 1440, tr("Show only downloaded files"));
    tl->addWidget(m_init);
    tl->addWidget(m_update);
    auto* r1 = new QHBoxLayout;
    r1->addWidget(m_expand);
    r1->addWidget(m_collapse);
    tl->addLayout(r1);
    auto* r2 = new QHBoxLayout;
    r2->addWidget(m_structure);
    r2->addWidget(m_map);
    tl->addLayout(r2);
    auto* r3 = new QHBoxLayout;
    r3->addWidget(m_all);
    r3->addWidget(m_html);
    tl->addLayout(r3);
    auto* r4 = new QHBoxLayout;
    r4->addWidget(m_showOnly);
    r4->addWidget(m_count);
    r4->addWidget(new QLabel(tr("files"), tree));
    tl->addLayout(r4);
    tl->addWidget(m_onlyDownloaded);
    col->addWidget(tree);
    m_extView = QXCheck(this, 1072, tr("Use External Browser to View files"));
    m_extPrint = QXCheck(this, 1073, tr("Use External Browser to Print websites"));
    m_pageBreak = QXCheck(this, 1132, tr("Break pages when printing"));
    m_rename = QXCheck(this, 1131, tr("Rename non-standard HTML files"));
    m_keepQuery = QXCheck(this, 1134, tr("Keep query text in the file name"));
    m_fastParse = QXCheck(this, 1133, tr("Fast HTML Parsing"));
    m_errorPage = QXCheck(this, 1447, tr("Show Custom Error page"));
    // These boxes belong to the page itself, below the tree group, and appear in the order of this
    // list.
    for (QWidget* w : {m_extView, m_extPrint, m_pageBreak, m_rename, m_keepQuery, m_fastParse, m_errorPage})
        col->addWidget(w);
    col->addStretch();
    // The list type is spelled out because check boxes and radio buttons have different pointer
    // types and none could be deduced. Switching between structure and map calls the update twice,
    // with the same end result.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_update, m_showOnly, m_structure, m_map})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateTreeFields(); });
}

void CQXPrjPage3::Load(const QXSettingsForm& f)
{
    m_init->setChecked(f.treeInit);
    m_update->setChecked(f.treeUpdateOn);
    (f.treeExpand ? m_expand : m_collapse)->setChecked(true);
    (f.structure ? m_structure : m_map)->setChecked(true);
    (f.onlyHtml ? m_html : m_all)->setChecked(true);
    m_showOnly->setChecked(f.showOnlyOn);
    m_count->setText(QString::number(f.showOnlyCount));
    // Set after the structure and map radios: an update that runs while "Site Map" is not chosen
    // clears this box.
    m_onlyDownloaded->setChecked(f.onlyDownloaded);
    m_extView->setChecked(f.extViewer);
    m_extPrint->setChecked(f.extPrinting);
    m_pageBreak->setChecked(f.pageBreak);
    m_rename->setChecked(f.rename);
    m_keepQuery->setChecked(f.keepQuery);
    m_fastParse->setChecked(f.fastParse);
    m_errorPage->setChecked(f.customErrorPage);
    // Also settles conflicting values: a form with both structure and onlyDownloaded set is shown
    // with the second box unticked, and the next Store writes it back as 0.
    UpdateTreeFields();
}

bool CQXPrjPage3::Store(QXSettingsForm& f)
{
    m_error.clear();
    // Parsed first, so an unreadable count returns before anything in f has changed. It is read
    // even when "Show only" is unticked, which keeps the number.
    if (!ReadInteger(m_count, f.showOnlyCount))
        return false;
    f.treeInit = m_init->isChecked();
    f.treeUpdateOn = m_update->isChecked();
    // One radio speaks for each pair: expand off means collapse, structure off means map, and HTML
    // off means all files.
    f.treeExpand = m_expand->isChecked();
    f.structure = m_structure->isChecked();
    f.onlyHtml = m_html->isChecked();
    f.showOnlyOn = m_showOnly->isChecked();
    f.onlyDownloaded = m_onlyDownloaded->isChecked();
    f.extViewer = m_extView->isChecked();
    f.extPrinting = m_extPrint->isChecked();
    f.pageBreak = m_pageBreak->isChecked();
    f.rename = m_rename->isChecked();
    f.keepQuery = m_keepQuery->isChecked();
    f.fastParse = m_fastParse->isChecked();
    f.customErrorPage = m_errorPage->isChecked();
    return true;
}

void CQXPrjPage3::UpdateTreeFields()
{
    m_expand->setEnabled(m_update->isChecked());
    m_collapse->setEnabled(m_update->isChecked());
    m_count->setEnabled(m_showOnly->isChecked());
    m_onlyDownloaded->setEnabled(m_map->isChecked());
    // The box is unticked as well as disabled, so Store cannot save it along with the site
    // structure view. Going back to "Site Map" enables it but does not restore the tick.
    if (!m_map->isChecked())
        m_onlyDownloaded->setChecked(false);
}
