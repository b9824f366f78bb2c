/*
 * Edits the advanced options and the font of the tree, and empties the remembered lists. Check
 * marks and font travel through the form in Load and Store, but a "Clear" button changes the
 * shared lists at once, whatever happens to the form later. The chosen font waits in m_fontValues
 * until Store. A "Clear" button is enabled only while its list has entries, so EnableClearButtons
 * runs after loading, locking and clearing.
 */
#include "dialogs/CQXOptPage4.h"

#include "dialogs/QXDialogControls.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// The stored weight is 100..900, the scale of QFont::Weight.
QFont QXFontOfOptions(const QXProgramOptions& o)
{
    QFont f(QString::fromStdString(o.FontName));
    // The stored height may be negative, and only its size counts: -13 gives 13 pixels. Zero
    // becomes 1, because QFont does not accept a pixel size of zero.
    f.setPixelSize(std::max(1, std::abs(o.FontHeight)));
    // Clamping keeps the value inside the range QFont accepts; a stored 0 becomes 100.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(o.FontWeight, 100, 900)));
    return f;
}

CQXOptPage4::CQXOptPage4(const QXOptionsServices* services, QWidget* parent)
    : CQXOptPage(210, services, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* automation = new QGroupBox(tr("Automation"), this);
    automation->setObjectName(QStringLiteral("ctl_1183"));
    auto* al = new QVBoxLayout(automation);
    m_disconnect = QXCheck(automation, 1130, tr("Auto Disconnect"));
    m_shutdown = QXCheck(automation, 1133, tr("Auto Shutdown"));
    al->addWidget(m_disconnect);
    al->addWidget(m_shutdown);
    top->addWidget(automation);
    auto* download = new QGroupBox(tr("Download Options"), this);
    download->setObjectName(QStringLiteral("ctl_1182"));
    auto* dl = new QVBoxLayout(download);
    m_cache = QXCheck(download, 1072, tr("Use data Cache"));
    m_redirect = QXCheck(download, 1073, tr("Allow to redirect"));
    dl->addWidget(m_cache);
    dl->addWidget(m_redirect);
    top->addWidget(download);
    col->addLayout(top);

    auto* remember = new QGroupBox(tr("Remember"), this);
    remember->setObjectName(QStringLiteral("ctl_1181"));
    auto* rl = new QGridLayout(remember);
    // The check and clear parameters are references to pointers, so each call fills in the two
    // members it is given as well as placing them in one row.
    auto addRow = [&](int row, QCheckBox*& check, int checkId, const QString& text, QPushButton*& clear,
                      int clearId) {
        check = QXCheck(remember, checkId, text);
        clear = QXButton(remember, clearId, tr("Clear"));
        rl->addWidget(check, row, 0);
        rl->addWidget(clear, row, 1);
    };
    addRow(0, m_remUrl, 1131, tr("Project URLs"), m_clearUrl, 1153);
    addRow(1, m_remBrowser, 1134, tr("Browser URLs"), m_clearBrowser, 1155);
    addRow(2, m_remFind, 1132, tr("Find strings"), m_clearFind, 1154);
    addRow(3, m_remTemplates, 1135, tr("Templates"), m_clearTemplates, 1156);
    rl->setColumnStretch(0, 1);
    col->addWidget(remember);

    auto* bottom = new QHBoxLayout;
    auto* tree = new QGroupBox(tr("Contents Tree"), this);
    tree->setObjectName(QStringLiteral("ctl_1185"));
    auto* tl = new QVBoxLayout(tree);
    m_font = QXButton(tree, 1093, tr("Change Font..."));
    tl->addWidget(m_font);
    bottom->addWidget(tree);
    auto* other = new QGroupBox(tr("Other"), this);
    other->setObjectName(QStringLiteral("ctl_1184"));
    auto* ol = new QVBoxLayout(other);
    m_tray = QXCheck(other, 1324, tr("Run in System tray"));
    m_backup = QXCheck(other, 1325, tr("Backup project file"));
    ol->addWidget(m_tray);
    ol->addWidget(m_backup);
    bottom->addWidget(other);
    col->addLayout(bottom);
    col->addStretch();

    // One handler serves four buttons: the pointer to member says which list of QXMruLists to
    // empty. The lists are looked up again at each click, so none is held here.
    auto clearer = [this](QPushButton* button, std::vector<std::string> QXMruLists::*list) {
        connect(button, &QPushButton::clicked, this, [this, list] {
            if (Services().mru)
                (Services().mru->*list).clear();
            // The template names are also shown in another page's combo box, which does not follow
            // the list by itself. The callback empties it; it may be unset.
            if (list == &QXMruLists::templateFile && m_clearTemplateList)
                m_clearTemplateList();
            EnableClearButtons(0);
        });
    };
    clearer(m_clearUrl, &QXMruLists::url);
    clearer(m_clearBrowser, &QXMruLists::browserUrl);
    clearer(m_clearFind, &QXMruLists::find);
    clearer(m_clearTemplates, &QXMruLists::templateFile);
    connect(m_font, &QPushButton::clicked, this, [this] { ChangeFont(); });
}

void CQXOptPage4::Load(const QXOptionsForm& f)
{
    // The whole options record is copied, but only its four font fields are used later. ChangeFont
    // edits this copy, so the form keeps its old font until Store.
    m_fontValues = f.v;
    EnableClearButtons(0);
    m_disconnect->setChecked(f.v.AutoDisconn);
    m_shutdown->setChecked(f.v.AutoShutdown);
    m_cache->setChecked(f.v.UseCache);
    m_redirect->setChecked(f.v.Redirect);
    m_remUrl->setChecked(f.v.RemURL);
    m_remBrowser->setChecked(f.v.RemBrowserURL);
    m_remFind->setChecked(f.v.RemFind);
    m_remTemplates->setChecked(f.v.RemTemplateFileNames);
    m_tray->setChecked(f.v.UseTray);
    m_backup->setChecked(f.v.BackupProject);
}

bool CQXOptPage4::Store(QXOptionsForm& f)
{
    f.v.AutoDisconn = m_disconnect->isChecked();
    f.v.AutoShutdown = m_shutdown->isChecked();
    f.v.UseCache = m_cache->isChecked();
    f.v.Redirect = m_redirect->isChecked();
    f.v.RemURL = m_remUrl->isChecked();
    f.v.RemBrowserURL = m_remBrowser->isChecked();
    f.v.RemFind = m_remFind->isChecked();
    f.v.RemTemplateFileNames = m_remTemplates->isChecked();
    f.v.UseTray = m_tray->isChecked();
    f.v.BackupProject = m_backup->isChecked();
    // FontScript goes back as it was loaded, since ChangeFont sets just the name, height and
    // weight.
    f.v.FontName = m_fontValues.FontName;
    f.v.FontHeight = m_fontValues.FontHeight;
    f.v.FontWeight = m_fontValues.FontWeight;
    f.v.FontScript = m_fontValues.FontScript;
    return true;
}

void CQXOptPage4::EnableControls(int locked)
{
    CQXOptPage::EnableControls(locked);
    for (QWidget* w : std::initializer_list<QWidget*>{m_cache, m_redirect, m_remUrl, m_clearUrl, m_remBrowser,
                                                      m_clearBrowser, m_remFind, m_clearFind, m_font,
                                                      m_remTemplates, m_clearTemplates})
        w->setEnabled(!locked);
    // Has to follow the loop, which enables the "Clear" buttons without looking at their lists. In
    // the other order, a button with an empty list would end up enabled.
    EnableClearButtons(locked);
}

void CQXOptPage4::EnableClearButtons(int locked)
{
    const QXMruLists* m = Services().mru;
    // Without remembered lists m is null, the test stops there, and all four buttons are disabled.
    m_clearFind->setEnabled(m && !m->find.empty() && !locked);
    m_clearUrl->setEnabled(m && !m->url.empty() && !locked);
    m_clearBrowser->setEnabled(m && !m->browserUrl.empty() && !locked);
    m_clearTemplates->setEnabled(m && !m->templateFile.empty() && !locked);
}

void CQXOptPage4::EnableAutoDisconnect(bool modem)
{
    // Unchecked as well as disabled, so that Store writes false; a disabled box would otherwise
    // still report its old check mark. The mark does not return when a modem is chosen again.
    if (!modem)
        m_disconnect->setChecked(false);
    m_disconnect->setEnabled(modem);
}

void CQXOptPage4::ChangeFont()
{
    bool ok = false;
    // The dialog starts from the font held here, so opening it twice continues from the last
    // choice. On Cancel ok is false and nothing is changed.
    const QFont chosen = QFontDialog::getFont(&ok, QXFontOfOptions(m_fontValues), this, tr("Font"));
    if (!ok)
        return;
    // The family name is cut to its first 31 characters before it is stored.
    m_fontValues.FontName = chosen.family().left(31).toStdString();
    // A font set in points reports a pixel size of -1 and has to be converted: 10 points at 96 dpi
    // give 10 * 96 / 72 = 13.33, rounded to 13.
    const int px = chosen.pixelSize() > 0 ? chosen.pixelSize()
                                          : static_cast<int>(std::lround(chosen.pointSizeF() * logicalDpiY() / 72.0));
    // Stored as a negative number of at least 1 in size, so 13 pixels become -13; QXFontOfOptions
    // drops the sign again.
    m_fontValues.FontHeight = -std::max(1, px);
    m_fontValues.FontWeight = static_cast<int>(chosen.weight());
}
