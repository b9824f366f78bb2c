/*
 * Edits start-up, saving, template and update-check options, copying them from the form in Load
 * and back in Store. The two combo boxes are filled in Load, not in the constructor, because their
 * entries depend on the form, the remembered lists and the UI strings. Load also keeps the form's
 * remember-templates switch in m_rememberTemplates, and Store relies on that copy, so Load has to
 * run first. Clicking a check box that governs other fields runs EnableControls, which works out
 * the enabled states from the current check marks.
 */
#include "dialogs/CQXOptPage2.h"

#include "dialogs/QXDialogControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CQXOptPage2::CQXOptPage2(const QXOptionsServices* services, QWidget* parent)
    : CQXOptPage(153, services, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* convenience = new QGroupBox(tr("Convenience"), this);
    convenience->setObjectName(QStringLiteral("ctl_1179"));
    auto* cl = new QVBoxLayout(convenience);
    m_autoLoad = QXCheck(convenience, 1067, tr("Load last accessed Project when the program starts"));
    // The label is joined from two separately translated strings; the blank that parts them
    // belongs to the second one.
    m_autoSave = QXCheck(convenience, 1068,
                         tr("Save the current Project changes automatically") + tr(" when it's going to be closed"));
    cl->addWidget(m_autoLoad);
    cl->addWidget(m_autoSave);
    auto* every = new QHBoxLayout;
    m_periodic = QXCheck(convenience, 1069, tr("Save the current Project every"));
    m_minutes = QXEdit(convenience, 1304);
    m_minutes->setMaximumWidth(fontMetrics().averageCharWidth() * 8);
    every->addWidget(m_periodic);
    every->addWidget(m_minutes);
    every->addWidget(QXText(convenience, 1305, tr("min")));
    every->addStretch();
    cl->addLayout(every);
    col->addWidget(convenience);

    auto* wizards = new QGroupBox(tr("Wizards"), this);
    wizards->setObjectName(QStringLiteral("ctl_1180"));
    auto* wl = new QVBoxLayout(wizards);
    m_wizard = QXCheck(wizards, 1130, tr("Use Wizard to create a New Project"));
    wl->addWidget(m_wizard);
    col->addWidget(wizards);

    auto* templ = new QGroupBox(tr("Default Template"), this);
    templ->setObjectName(QStringLiteral("ctl_1181"));
    auto* tl = new QVBoxLayout(templ);
    m_useTemplate = QXCheck(templ, 1131, tr("Use this template to load a New Project defaults"));
    tl->addWidget(m_useTemplate);
    auto* trow = new QHBoxLayout;
    m_template = new QComboBox(templ);
    m_template->setObjectName(QStringLiteral("ctl_1264"));
    m_template->setEditable(true);
    // Without NoInsert, pressing Enter would add the typed text to the list. Store hands the
    // list's entries to ReadTemplateItems, so they should stay the ones Load put there.
    m_template->setInsertPolicy(QComboBox::NoInsert);
    m_browse = QXButton(templ, 1265, tr("..."));
    trow->addWidget(m_template, 1);
    trow->addWidget(m_browse);
    tl->addLayout(trow);
    col->addWidget(templ);

    auto* show = new QGroupBox(tr("Show pages"), this);
    show->setObjectName(QStringLiteral("ctl_1182"));
    auto* sl = new QVBoxLayout(show);
    m_welcome = QXCheck(show, 1132, tr("Show Welcome page"));
    m_firstPage = QXCheck(show, 1133, tr("Show First project page"));
    sl->addWidget(m_welcome);
    sl->addWidget(m_firstPage);
    col->addWidget(show);

    auto* version = new QGroupBox(tr("Version check"), this);
    version->setObjectName(QStringLiteral("ctl_1183"));
    auto* vl = new QHBoxLayout(version);
    m_checkUpdates = QXCheck(version, 1134, tr("Check for new versions when program starts"));
    m_interval = new QComboBox(version);
    m_interval->setObjectName(QStringLiteral("ctl_1266"));
    vl->addWidget(m_checkUpdates);
    vl->addWidget(m_interval);
    vl->addStretch();
    col->addWidget(version);
    col->addStretch();

    for (QCheckBox* c : {m_periodic, m_useTemplate, m_checkUpdates})
        connect(c, &QCheckBox::clicked, this, [this] { EnableControls(0); });
    // The service is optional, and it may return no path; in both cases the text stays as it is. A
    // returned path replaces only the edit text and adds no list entry.
    connect(m_browse, &QPushButton::clicked, this, [this] {
        if (Services().promptTemplateFile)
            if (auto path = Services().promptTemplateFile())
                m_template->setEditText(QString::fromStdString(*path));
    });
}

void CQXOptPage2::Load(const QXOptionsForm& f)
{
    // Taken from the form as it is now, because another page can write RemTemplateFileNames into
    // the same form before this page's Store runs. If 1 is loaded and that page then stores 0,
    // Store here still works with 1.
    m_rememberTemplates = f.v.RemTemplateFileNames;
    m_template->clear();
    // Without remembered lists a null pointer is passed, so the entries can then come only from
    // the form's own template name.
    const auto items = FillTemplateItems(f.v.TemplFile, f.v.RemTemplateFileNames != 0,
                                         Services().mru ? &Services().mru->templateFile : nullptr);
    for (const std::string& item : items)
        m_template->addItem(QString::fromStdString(item));
    if (!items.empty())
        m_template->setCurrentIndex(0);
    m_interval->clear();
    // The value 0, 1 or 2 travels with each entry as item data, so Load and Store do not depend on
    // the order or the wording of the entries.
    for (auto [id, data] : {std::pair{65465, 0}, std::pair{65467, 1}, std::pair{65468, 2}})
        m_interval->addItem(QString::fromStdString(LoadUiString(id)), data);
    // A stored interval other than 0, 1 or 2 makes findData return -1, which leaves the box with
    // no selection. Store then skips the field, and the unknown value survives.
    m_interval->setCurrentIndex(m_interval->findData(f.v.CheckInterval));
    m_autoLoad->setChecked(f.v.AutoLoad);
    m_autoSave->setChecked(f.v.AutoSave);
    m_periodic->setChecked(f.v.AutoSaveTime);
    m_minutes->setText(QString::number(f.v.AutoSaveValue));
    m_wizard->setChecked(f.v.Wizards != 0);
    m_useTemplate->setChecked(f.v.UseTemplFile);
    m_welcome->setChecked(f.v.ShowWelcome);
    m_firstPage->setChecked(f.v.ShowFirstPage);
    m_checkUpdates->setChecked(f.v.CheckUpdates);
    // Has to come after the check marks are set, since it reads them and setChecked sends no
    // clicked signal.
    EnableControls(0);
}

bool CQXOptPage2::Store(QXOptionsForm& f)
{
    int minutes = 0;
    // Checked before the first write to f, so a bad number leaves the form untouched. The field is
    // read even when the periodic save is switched off.
    if (!QXReadWholeNumber(m_minutes, minutes, m_error))
        return false;
    f.v.AutoLoad = m_autoLoad->isChecked();
    f.v.AutoSave = m_autoSave->isChecked();
    f.v.AutoSaveTime = m_periodic->isChecked();
    f.v.AutoSaveValue = minutes;
    f.v.Wizards = m_wizard->isChecked() ? 1 : 0;
    f.v.UseTemplFile = m_useTemplate->isChecked();
    f.v.ShowWelcome = m_welcome->isChecked();
    f.v.ShowFirstPage = m_firstPage->isChecked();
    f.v.CheckUpdates = m_checkUpdates->isChecked();
    // The stored switch decides, as it did when the list was filled.
    if (Services().mru && m_rememberTemplates) {
        std::vector<std::string> items;
        for (int i = 0; i < m_template->count(); ++i)
            items.push_back(m_template->itemText(i).toStdString());
        // The typed text and the list are passed separately because the text need not be one of
        // the entries.
        ReadTemplateItems(m_template->currentText().toStdString(), items, true, &Services().mru->templateFile,
                          f.v.TemplFile);
    }
    if (m_interval->currentIndex() >= 0)
        f.v.CheckInterval = m_interval->currentData().toInt();
    return true;
}

void CQXOptPage2::EnableControls(int locked)
{
    CQXOptPage::EnableControls(locked);
    m_minutes->setEnabled(m_periodic->isChecked());
    m_template->setEnabled(m_useTemplate->isChecked() && !locked);
    m_browse->setEnabled(m_useTemplate->isChecked() && !locked);
    m_interval->setEnabled(m_checkUpdates->isChecked());
    // The element type is spelled out because the braces mix check boxes with what is wanted as
    // plain widgets; the same call then serves them all.
    for (QWidget* w : std::initializer_list<QWidget*>{m_autoLoad, m_autoSave, m_wizard, m_useTemplate})
        w->setEnabled(!locked);
}

void CQXOptPage2::ClearTemplateList()
{
    // Clearing an editable combo box also clears its edit line, so the text is saved first and put
    // back afterwards.
    const QString text = m_template->currentText();
    m_template->clear();
    m_template->setEditText(text);
}
