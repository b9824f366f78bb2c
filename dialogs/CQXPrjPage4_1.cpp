/*
 * Shows level limits, the update and link conversion choices and eight download switches, and
 * reads them back. Each three-way choice is stored as 0, 1 or 2, the index of its radio.
 * UpdateLevelFields enables what depends on controls of this tab, while ApplyRules brings in the
 * outside conditions: whether offsite levels are allowed and whether a download runs.
 */
#include "dialogs/CQXPrjPage4_1.h"

#include "dialogs/QXDialogControls.h"

#include <QButtonGroup>
#include <algorithm>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
struct Box { int id; const char* text; };
// Row i pairs with m_box[i] and with v[i] in both Load and Store. Rows 0 and 6 are also addressed
// by number, for the report rule and the disabled cache box, so the order must stay the same in
// all these places.
constexpr Box kBoxes[8] = {
    {1130, "Generate Download Report"}, {1131, "Submit HTML Login Forms"},
    {1132, "Process HTML Forms"}, {1133, "Keep previous log file "},
    {1134, "Download images from any location"}, {1135, "Delete outdated files"},
    {1136, "Check if the file exists in cache"}, {1137, "Download non-HTML files from any location"},
};
} // namespace

CQXPrjPage4_1::CQXPrjPage4_1(QWidget* parent) : CQXPrjPage(174, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* levels = new QGroupBox(tr("Levels Limits"), this);
    auto* lg = new QGridLayout(levels);
    m_levelsOn = QXCheck(levels, 1098, tr("Main Links"));
    m_levels = QXEdit(levels, 1032);
    m_offsiteOn = QXCheck(levels, 1099, tr("Offsite Links"));
    m_offsite = QXEdit(levels, 1035);
    lg->addWidget(m_levelsOn, 0, 0);
    lg->addWidget(m_levels, 0, 1);
    lg->addWidget(m_offsiteOn, 1, 0);
    lg->addWidget(m_offsite, 1, 1);
    col->addWidget(levels);

    auto* row = new QHBoxLayout;
    auto* update = new QGroupBox(tr("Update Files"), this);
    auto* ul = new QVBoxLayout(update);
    m_update[0] = QXRadio(update, 1050, tr("When Changed"));
    m_update[1] = QXRadio(update, 1051, tr("Never"));
    m_update[2] = QXRadio(update, 1052, tr("Always"));
    for (QRadioButton* r : m_update)
        ul->addWidget(r);
    row->addWidget(update);
    auto* conv = new QGroupBox(tr("Links Conversion (for Offline browsing)"), this);
    auto* cl = new QVBoxLayout(conv);
    m_convert[0] = QXRadio(conv, 1030, tr("Do NOT convert links"));
    m_convert[1] = QXRadio(conv, 1033, tr("Convert only DOWNLOADED links"));
    m_convert[2] = QXRadio(conv, 1034, tr("Convert ALL links"));
    for (QRadioButton* r : m_convert)
        cl->addWidget(r);
    m_during = QXCheck(conv, 1138, tr("Convert links during download"));
    cl->addWidget(m_during);
    row->addWidget(conv);
    col->addLayout(row);
    for (int i = 0; i < 8; ++i) {
        m_box[i] = QXCheck(this, kBoxes[i].id, tr(kBoxes[i].text));
        col->addWidget(m_box[i]);
    }
    // No browser here keeps a cache another program can read: the box keeps
    // the project's value but is not offered.
    m_box[6]->setEnabled(false);
    m_box[6]->setToolTip(tr("Linux browsers keep no shared cache that another program can read."));
    col->addStretch();

    connect(m_levelsOn, &QCheckBox::toggled, this, [this] { UpdateLevelFields(); });
    connect(m_offsiteOn, &QCheckBox::toggled, this, [this] { UpdateLevelFields(); });
    // Uses clicked rather than toggled, so this runs for the user's choice but not for setChecked
    // in Load, where it would overwrite the project's own convertDuring value.
    for (int i = 0; i < 3; ++i)
        connect(m_convert[i], &QRadioButton::clicked, this, [this, i] {
            // Each click resets the box: "Do NOT convert links" unticks it, the other two tick it,
            // even if the user had unticked it before.
            m_during->setChecked(i != 0);
            UpdateLevelFields();
        });
}

void CQXPrjPage4_1::Load(const QXSettingsForm& f)
{
    m_levelsOn->setChecked(f.levelsOn);
    m_offsiteOn->setChecked(f.offsiteOn);
    m_levels->setText(QString::number(f.levels));
    m_offsite->setText(QString::number(f.offsiteLevels));
    // The clamp keeps a stray value inside the array: 7 selects "Always" and -1 selects "When
    // Changed".
    m_update[std::clamp(f.updateChoice, 0, 2)]->setChecked(true);
    m_convert[std::clamp(f.conversionChoice, 0, 2)]->setChecked(true);
    m_during->setChecked(f.convertDuring);
    const int v[8] = {f.report, f.loginForms, f.forms, f.keepLog, f.imagesAnywhere, f.deleteOutdated,
                      f.checkCache, f.othersAnywhere};
    for (int i = 0; i < 8; ++i)
        m_box[i]->setChecked(v[i] != 0);
    // The conversion radios do not trigger this through setChecked, so the "during download" box
    // gets its enabled state here.
    UpdateLevelFields();
}

bool CQXPrjPage4_1::Store(QXSettingsForm& f)
{
    m_error.clear();
    // Both level numbers must be readable even when their boxes are unticked.
    if (!ReadInteger(m_levels, f.levels) || !ReadInteger(m_offsite, f.offsiteLevels))
        return false;
    f.levelsOn = m_levelsOn->isChecked();
    // A disabled offsite box is stored as off, whatever its tick says.
    f.offsiteOn = m_offsiteOn->isEnabled() && m_offsiteOn->isChecked();
    f.updateChoice = m_update[1]->isChecked() ? 1 : m_update[2]->isChecked() ? 2 : 0;
    f.conversionChoice = m_convert[1]->isChecked() ? 1 : m_convert[2]->isChecked() ? 2 : 0;
    f.convertDuring = m_during->isChecked();
    // Pointers in the order of v in Load let one loop write all eight fields. The disabled cache
    // box takes part too, so its loaded value is written back unchanged.
    int* v[8] = {&f.report, &f.loginForms, &f.forms, &f.keepLog, &f.imagesAnywhere, &f.deleteOutdated,
                 &f.checkCache, &f.othersAnywhere};
    for (int i = 0; i < 8; ++i)
        *v[i] = m_box[i]->isChecked() ? 1 : 0;
    return true;
}

void CQXPrjPage4_1::ApplyRules(bool offsiteAllowed)
{
    // Once offsite links are disallowed the tick is gone; allowing them again enables the box but
    // leaves it unticked. The typed level number is kept.
    if (!offsiteAllowed)
        m_offsiteOn->setChecked(false);
    m_offsiteOn->setEnabled(offsiteAllowed);
    // m_running must already be up to date here, so SetDownloadRunning has to be called before
    // this method.
    m_box[0]->setEnabled(!m_running);
    UpdateLevelFields();
}

void CQXPrjPage4_1::UpdateLevelFields()
{
    m_levels->setEnabled(m_levelsOn->isChecked());
    // Tests the enabled state as well, so ApplyRules has to set that before it calls this method.
    m_offsite->setEnabled(m_offsiteOn->isEnabled() && m_offsiteOn->isChecked());
    m_during->setEnabled(!m_convert[0]->isChecked());
}
