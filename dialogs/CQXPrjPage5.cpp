/*
 * Edits the parser options, Flash link conversion, export after download and the download order.
 * Load and Store copy the form's fields to and from the widgets without validation, so Store
 * always succeeds. Choosing the standard parser by hand applies a fixed set of script options and
 * locks them, while the professional one opens them for editing.
 */
#include "dialogs/CQXPrjPage5.h"

#include "dialogs/QXDialogControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CQXPrjPage5::CQXPrjPage5(QWidget* parent) : CQXPrjPage(245, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* parser = new QGroupBox(tr("HTML Parser"), this);
    auto* pl = new QVBoxLayout(parser);
    // The parser buttons and the download-method buttons have different parents, so each pair is
    // exclusive on its own.
    m_standard = QXRadio(parser, 1030, tr("Standard"));
    m_professional = QXRadio(parser, 1031, tr("Professional"));
    m_scripts = QXCheck(parser, 1130, tr("Analyze JavaScript"));
    m_events = QXCheck(parser, 1131, tr("Process DHTML events"));
    m_replace = QXCheck(parser, 1132, tr("Replace scripted links"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_standard, m_professional, m_scripts, m_events, m_replace})
        pl->addWidget(w);
    col->addWidget(parser);
    m_flash = QXCheck(this, 1134, tr("Convert links inside Flash (.swf) files"));
    col->addWidget(m_flash);
    auto* er = new QHBoxLayout;
    m_export = QXCheck(this, 1133, tr("Export project after download"));
    m_settings = QXButton(this, 1453, tr("Settings..."));
    // The export settings come with the export wizard.
    m_settings->setVisible(false);
    er->addWidget(m_export);
    er->addWidget(m_settings);
    er->addStretch();
    col->addLayout(er);
    auto* method = new QGroupBox(tr("Download Method"), this);
    auto* ml = new QVBoxLayout(method);
    m_balanced = QXRadio(method, 1033, tr("Balanced (level by level)"));
    m_recursive = QXRadio(method, 1034, tr("Recursive (branch by branch)"));
    m_imagesFirst = QXCheck(method, 1135, tr("Download images first"));
    ml->addWidget(m_balanced);
    ml->addWidget(m_recursive);
    ml->addWidget(m_imagesFirst);
    col->addWidget(method);
    col->addStretch();
    // Uses clicked, which setChecked does not emit, so the preset applies only when the user picks
    // Standard. Load can therefore show stored options that differ from it.
    connect(m_standard, &QRadioButton::clicked, this, [this] {
        m_scripts->setChecked(true);
        m_events->setChecked(true);
        m_replace->setChecked(false);
        UpdateParserFields();
    });
    // The boxes keep their present values and merely become editable, so going from Standard to
    // Professional starts from the preset.
    connect(m_professional, &QRadioButton::clicked, this, [this] { UpdateParserFields(); });
    connect(m_export, &QCheckBox::toggled, this, [this] { UpdateParserFields(); });
}

void CQXPrjPage5::Load(const QXSettingsForm& f)
{
    (f.professional ? m_professional : m_standard)->setChecked(true);
    m_scripts->setChecked(f.analyseScripts);
    m_events->setChecked(f.processEvents);
    m_replace->setChecked(f.replaceLinks);
    m_flash->setChecked(f.flashLinks);
    m_export->setChecked(f.exportAfter);
    (f.recursive ? m_recursive : m_balanced)->setChecked(true);
    m_imagesFirst->setChecked(f.imagesFirst);
    // Brings the enabled states in line, since checking a parser button from code does not reach
    // the clicked handlers.
    UpdateParserFields();
}

bool CQXPrjPage5::Store(QXSettingsForm& f)
{
    f.professional = m_professional->isChecked();
    f.analyseScripts = m_scripts->isChecked();
    f.processEvents = m_events->isChecked();
    f.replaceLinks = m_replace->isChecked();
    f.flashLinks = m_flash->isChecked();
    f.exportAfter = m_export->isChecked();
    // Anything but Balanced counts as recursive, the reverse of the choice made in Load.
    f.recursive = !m_balanced->isChecked();
    f.imagesFirst = m_imagesFirst->isChecked();
    return true;
}

// The three script options follow the parser choice and the settings button follows the export
// box. Only enabled states change here; check marks stay.
void CQXPrjPage5::UpdateParserFields()
{
    const bool pro = m_professional->isChecked();
    m_scripts->setEnabled(pro);
    m_events->setEnabled(pro);
    m_replace->setEnabled(pro);
    m_settings->setEnabled(m_export->isChecked());
}
