/*
 * Edits the browser identity, the folder layout, preview options, default page, referrer and
 * download timing. Load fills the widgets from the form and Store reads them back, failing if one
 * of the three integers cannot be read. The version and own-identity fields depend on the chosen
 * agent and are refilled by UpdateAgentFields from values kept since Load. The file-name box
 * depends on the directory choice and on m_running, which ApplyRules and UpdateRetainBox turn into
 * enabled states.
 */
#include "dialogs/CQXPrjPage4_4.h"

#include "dialogs/QXDialogControls.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CQXPrjPage4_4::CQXPrjPage4_4(QWidget* parent) : CQXPrjPage(177, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* agent = new QGroupBox(tr("Agent Identification"), this);
    auto* ag = new QFormLayout(agent);
    m_agent = new QComboBox(agent);
    m_agent->setObjectName(QStringLiteral("ctl_1294"));
    // The rows follow Identities() one to one, so Store and UpdateAgentFields can use the current
    // index to look up the entry there. The id travels as item data and is what the form stores.
    for (const auto& id : QXSettingsForm::Identities())
        m_agent->addItem(tr(id.text), id.id);
    m_version = QXEdit(agent, 1295);
    auto* ar = new QHBoxLayout;
    ar->addWidget(m_agent, 1);
    ar->addWidget(m_version);
    ag->addRow(ar);
    m_own = QXEdit(agent, 1298);
    ag->addRow(tr("Use this identification:"), m_own);
    col->addWidget(agent);

    auto* row = new QHBoxLayout;
    auto* dirs = new QGroupBox(tr("Directory structure"), this);
    auto* dl = new QVBoxLayout(dirs);
    m_dir[0] = QXRadio(dirs, 1033, tr("Relative"));
    m_dir[1] = QXRadio(dirs, 1034, tr("Based on URLs"));
    m_dir[2] = QXRadio(dirs, 1035, tr("One directory"));
    for (QRadioButton* r : m_dir) {
        dl->addWidget(r);
        connect(r, &QRadioButton::toggled, this, [this] { UpdateRetainBox(); });
    }
    m_retain = QXCheck(dirs, 1132, tr("Retain file names"));
    // The box stays hidden and is in no layout, yet Load and Store still carry its state.
    m_retain->hide();
    row->addWidget(dirs);
    auto* preview = new QGroupBox(tr("Website Preview"), this);
    auto* pl = new QVBoxLayout(preview);
    m_detailed = QXCheck(preview, 1130, tr("Detailed scanning"));
    m_keepHtml = QXCheck(preview, 1131, tr("Keep HTML files"));
    pl->addWidget(m_detailed);
    pl->addWidget(m_keepHtml);
    row->addWidget(preview);
    auto* dld = new QGroupBox(tr("Download"), this);
    auto* nf = new QFormLayout(dld);
    m_timeout = QXEdit(dld, 1092);
    m_retries = QXEdit(dld, 1093);
    m_pause = QXEdit(dld, 1094);
    nf->addRow(tr("Timeout (sec):"), m_timeout);
    nf->addRow(tr("Retries:"), m_retries);
    nf->addRow(tr("Pause (sec):"), m_pause);
    row->addWidget(dld);
    col->addLayout(row);
    auto* form = new QFormLayout;
    m_defaultPage = QXEdit(this, 1317);
    m_referrer = QXEdit(this, 1320);
    form->addRow(tr("Default HTML File:"), m_defaultPage);
    form->addRow(tr("Referrer URL:"), m_referrer);
    col->addLayout(form);
    col->addStretch();
    connect(m_agent, &QComboBox::currentIndexChanged, this, [this] { UpdateAgentFields(); });
}

void CQXPrjPage4_4::Load(const QXSettingsForm& f)
{
    m_versionValue = f.identityVersion;
    m_ownValue = f.ownIdentity;
    {
        // Blocked so that the call below fills the agent fields exactly once, including when the
        // index stays the same and no signal would come.
        const QSignalBlocker block(m_agent);
        m_agent->setCurrentIndex(QXSettingsForm::IdentityPosition(f.identity));
    }
    UpdateAgentFields();
    // Brings a stored value outside 0 to 2 to the nearest button: 7 selects One directory and -1
    // selects Relative.
    m_dir[std::clamp(f.dirStructure, 0, 2)]->setChecked(true);
    m_retain->setChecked(f.retainNames);
    m_detailed->setChecked(f.detailedPreview);
    m_keepHtml->setChecked(f.keepHtml);
    m_defaultPage->setText(QString::fromStdString(f.defaultPage));
    m_referrer->setText(QString::fromStdString(f.referrer));
    m_timeout->setText(QString::number(f.timeout));
    m_retries->setText(QString::number(f.retries));
    m_pause->setText(QString::number(f.pause));
    // Needed after m_retain is set, since the buttons may not have toggled. If the form has
    // retainNames together with layout 0, this call unchecks the box again.
    UpdateRetainBox();
}

bool CQXPrjPage4_4::Store(QXSettingsForm& f)
{
    m_error.clear();
    // The first field that cannot be read ends the call, before the settings below are written to
    // the form.
    if (!ReadInteger(m_timeout, f.timeout) || !ReadInteger(m_retries, f.retries) ||
        !ReadInteger(m_pause, f.pause))
        return false;
    f.dirStructure = m_dir[0]->isChecked() ? 0 : m_dir[1]->isChecked() ? 1 : 2;
    // Kept names apply only to the single-directory layout, so the other two store false.
    f.retainNames = f.dirStructure == 2 && m_retain->isChecked();
    f.detailedPreview = m_detailed->isChecked();
    f.keepHtml = m_keepHtml->isChecked();
    f.identity = m_agent->currentData().toInt();
    const auto& id = QXSettingsForm::Identities()[static_cast<std::size_t>(m_agent->currentIndex())];
    // The version and the own text are written only for an identity that uses them. For the rest
    // the form keeps its earlier values, because the fields are blank then.
    if (id.version)
        f.identityVersion = QXSettingsForm::VersionFromText(m_version->text().toStdString());
    if (id.id == 5)
        f.ownIdentity = m_own->text().toStdString();
    f.defaultPage = m_defaultPage->text().toStdString();
    f.referrer = m_referrer->text().toStdString();
    return true;
}

// Has to run after m_running changes. During a run the folder layout and the default page are
// locked, while the other fields stay open to editing.
void CQXPrjPage4_4::ApplyRules()
{
    for (QRadioButton* r : m_dir)
        r->setEnabled(!m_running);
    m_defaultPage->setEnabled(!m_running);
    UpdateRetainBox();
}

// Shows the values kept from the last Load, not text typed since. Id 5 is the one that takes the
// user's own text; a field that does not apply is disabled and blank.
void CQXPrjPage4_4::UpdateAgentFields()
{
    const int pos = std::max(0, m_agent->currentIndex());
    const auto& id = QXSettingsForm::Identities()[static_cast<std::size_t>(pos)];
    m_version->setEnabled(id.version);
    m_version->setText(id.version ? QString::fromStdString(QXSettingsForm::VersionText(m_versionValue)) : QString());
    m_own->setEnabled(id.id == 5);
    m_own->setText(id.id == 5 ? QString::fromStdString(m_ownValue) : QString());
}

void CQXPrjPage4_4::UpdateRetainBox()
{
    const bool one = m_dir[2]->isChecked() && !m_running;
    m_retain->setEnabled(one);
    // Another layout clears the check mark, whereas a run only disables the box and leaves its
    // mark alone.
    if (!m_dir[2]->isChecked())
        m_retain->setChecked(false);
}
