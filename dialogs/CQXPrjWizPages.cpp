/*
 * Builds the pages of the website road and moves their values between the controls and the shared
 * model. Apart from the welcome page, which just shows text, they follow one cycle: the
 * constructor creates the controls, Load fills them from the model on activation, and Store writes
 * them back before a move. Project values go to the settings reached through S(), while choices
 * about the wizard's own course go to m_model. The Import, browse and Advanced buttons act in the
 * middle of that cycle, so their handlers call Store first to bring the model up to date.
 */
#include "dialogs/CQXPrjWizPages.h"

#include "dialogs/CQXProjectDlg.h"
#include "dialogs/QXDialogControls.h"
#include "dialogs/QXImport.h"
#include "dialogs/QXSettingsForm.h"
#include "platform/AppServices.h"

#include <QCheckBox>
#include <algorithm>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kCaption = QObject::tr("Create a New Project");

// Text crosses between std::string and QString as UTF-8 in both directions, so characters outside
// ASCII survive a Load and Store.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S8(const QString& s) { return s.toStdString(); }

} // namespace

// ---- 0 welcome ----

CQXPrjWizWelcome::CQXPrjWizWelcome(QXPrjWizModel& m, QWidget* parent)
    : CQXPrjWizPage(QXPrjWizModel::Welcome, 195, kCaption, m, parent)
{
    Body()->addWidget(QXText(this, 1183, tr("Welcome to New Project Wizard."), true));
    Body()->addWidget(QXText(this, 1184, tr("It will guide you through the process of creation of a new "
                                            "project and making it ready to start the download.")));
    Body()->addStretch();
}

// ---- 1 what to download ----

CQXPrjWizKind::CQXPrjWizKind(QXPrjWizModel& m, QWidget* parent, bool videoPages)
    : CQXPrjWizPage(QXPrjWizModel::WhatToDownload, 303, kCaption, m, parent)
{
    Body()->addWidget(QXText(this, 1481, tr("Please choose what you want to download"), true));
    m_kind[0] = QXRadio(this, 1482, tr("Website"));
    m_kind[1] = QXRadio(this, 1483, tr("YouTube video"));
    m_kind[2] = QXRadio(this, 1484, tr("Video from other websites"));
    // The three buttons share the page as parent, and Qt keeps radio buttons with one parent
    // mutually exclusive, so no button group is needed.
    for (QRadioButton* r : m_kind)
        Body()->addWidget(r);
    // The video road needs its pages; without them only a website can be chosen.
    m_kind[1]->setEnabled(videoPages);
    m_kind[2]->setEnabled(videoPages);
    Body()->addStretch();
}

// Picks the button in two steps: a videoKind other than 1 or 2 becomes 0, and a kind whose button
// is disabled becomes 0 as well. With videoKind 2 and no video pages, k is 2, button 2 is
// disabled, and Website is checked; the next Store then writes 0 to the model.
void CQXPrjWizKind::Load()
{
    const int k = m_model.videoKind == 1 || m_model.videoKind == 2 ? m_model.videoKind : 0;
    m_kind[m_kind[k]->isEnabled() ? k : 0]->setChecked(true);
}

void CQXPrjWizKind::Store()
{
    // Website is the fallback, so the model receives 0, 1 or 2 and nothing else.
    m_model.videoKind = m_kind[1]->isChecked() ? 1 : m_kind[2]->isChecked() ? 2 : 0;
}

// ---- 2 title ----

CQXPrjWizTitle::CQXPrjWizTitle(QXPrjWizModel& m, QWidget* parent)
    : CQXPrjWizPage(QXPrjWizModel::Title, 196, tr("Create a New Project - Title"), m, parent)
{
    Body()->addWidget(QXText(this, 1189, tr("Please specify the Project Title. "), true));
    Body()->addWidget(QXText(this, 1190, tr("It will help you later to separate this project from other ones.")));
    auto* form = new QFormLayout;
    m_title = QXEdit(this, 1137);
    form->addRow(QXText(this, 1191, tr("Project Title:")), m_title);
    Body()->addLayout(form);
    Body()->addStretch();
}

// The title is kept exactly as typed, without trimming. The folder page later passes it to
// DefaultFolder.
void CQXPrjWizTitle::Load() { m_title->setText(Q(S().title)); }
void CQXPrjWizTitle::Store() { S().title = S8(m_title->text()); }

// ---- 3 address method ----

CQXPrjWizUrlMethod::CQXPrjWizUrlMethod(QXPrjWizModel& m, QWidget* parent)
    : CQXPrjWizPage(QXPrjWizModel::UrlMethod, 197, tr("Create a New Project - URL"), m, parent)
{
    Body()->addWidget(QXText(this, 1192, tr("Please enter a Web site Address you want to download."), true));
    Body()->addWidget(QXText(this, 1193, tr("You can add it in one of three ways. Please select the "
                                            "method you wish to use.")));
    m_method[0] = QXRadio(this, 1030, tr("Add the address by entering its URL"));
    m_method[1] = QXRadio(this, 1031, tr("Import Netscape Bookmarks or IE Favorites"));
    m_method[2] = QXRadio(this, 1032, tr("Use URL shown in the Integrated Browser"));
    for (QRadioButton* r : m_method)
        Body()->addWidget(r);
    Body()->addStretch();
}

void CQXPrjWizUrlMethod::Load()
{
    // The browser's address can be chosen only while the model holds one. This is set on every
    // activation, not in the constructor, so it follows the current browserUrl.
    m_method[2]->setEnabled(!m_model.browserUrl.empty());
    // The result is used directly as an index into m_method, so ShownUrlMethod must return 0, 1 or
    // 2.
    m_method[m_model.ShownUrlMethod()]->setChecked(true);
}

void CQXPrjWizUrlMethod::Store()
{
    // Button 2 is not tested: it is what remains when neither of the first two is checked. The
    // choice goes through StoreUrlMethod, not straight into a field, so the model can apply its
    // own handling.
    m_model.StoreUrlMethod(m_method[0]->isChecked() ? 0 : m_method[1]->isChecked() ? 1 : 2);
}

// ---- 4 start page, 5 import ----

CQXPrjWizAddress::CQXPrjWizAddress(QXPrjWizModel& m, QWidget* parent, bool import)
    : CQXPrjWizPage(import ? QXPrjWizModel::Import : QXPrjWizModel::StartPage, import ? 199 : 198,
                    import ? tr("Create a New Project - URL Import") : tr("Create a New Project - URL"),
                    m, parent)
{
    Body()->addWidget(QXText(this, import ? 1197 : 1194,
                             tr("The first page of a web site is called the Start Page."), true));
    // Only the import variant creates the source buttons. On the start page m_source stays null,
    // and Load and Store test m_source[0] to tell the two variants apart.
    if (import) {
        Body()->addWidget(QXText(this, 1198, tr("You can import the start page URL in one of three ways.\n\n"
                                                "Please select the method you wish to use and press the "
                                                "Import button.")));
        m_source[0] = QXRadio(this, 1030, tr("Import Netscape Bookmark"));
        m_source[1] = QXRadio(this, 1031, tr("Import Internet Explorer Favorite"));
        m_source[2] = QXRadio(this, 1033, tr("Specify a local file"));
        auto* row = new QHBoxLayout;
        auto* col = new QVBoxLayout;
        for (QRadioButton* r : m_source)
            col->addWidget(r);
        row->addLayout(col);
        QPushButton* button = QXButton(this, 1139, tr("Import..."));
        row->addWidget(button, 0, Qt::AlignBottom);
        Body()->addLayout(row);
        connect(button, &QPushButton::clicked, this, [this] { OnImport(); });
    } else {
        Body()->addWidget(QXText(this, 1195, tr("Please enter the URL of the Start Page for this site. You "
                                                "can also use Copy and Paste commands to copy it from "
                                                "your browser.")));
    }
    auto* form = new QFormLayout;
    m_url = QXEdit(this, 1138);
    form->addRow(QXText(this, import ? 1199 : 1196, tr("URL:")), m_url);
    Body()->addLayout(form);
    Body()->addStretch();
    // Each change of the text, typed or set by Load, asks for the buttons again, since Buttons
    // depends on the field's content.
    connect(m_url, &QLineEdit::textChanged, this, &CQXPrjWizPage::ButtonsChanged);
}

void CQXPrjWizAddress::Load()
{
    // Both variants edit the same first start address, so what was entered on one shows up on the
    // other. Entry 0 is used without a check and must exist.
    m_url->setText(Q(S().startUrls[0]));
    // An importSource other than 1 or 2 selects the first button; a value of 5, for example,
    // checks button 0.
    if (m_source[0])
        m_source[m_model.importSource == 1 || m_model.importSource == 2 ? m_model.importSource : 0]
            ->setChecked(true);
}

void CQXPrjWizAddress::Store()
{
    // Spaces and line ends around a pasted URL are dropped here, and Buttons trims in the same
    // way, so the buttons are judged on the text that will be stored.
    S().startUrls[0] = S8(m_url->text().trimmed());
    if (m_source[0])
        m_model.importSource = m_source[0]->isChecked() ? 0 : m_source[1]->isChecked() ? 1 : 2;
}

int CQXPrjWizAddress::Buttons() const
{
    // Works on the trimmed field, not on the settings, so it is right between two Stores. A field
    // with nothing but spaces is passed on as an empty string.
    return QXPrjWizModel::AddressButtons(S8(m_url->text().trimmed()));
}

// Runs the import for the checked source and shows the result in the URL field. The order matters:
// Store first puts the checked source into importSource, which the import reads, and Load at the
// end copies the new address from the settings to the field.
void CQXPrjWizAddress::OnImport()
{
    Store();
    const std::string url = QXImportAddress(m_model.importSource, this);
    // An empty result leaves the address as Store has just saved it, with the field untouched.
    if (url.empty())
        return;
    S().startUrls[0] = url;
    Load();
    // Sent explicitly because textChanged stays silent when the imported URL equals the text
    // already in the field.
    emit ButtonsChanged();
}

// ---- 6 login ----

CQXPrjWizLogin::CQXPrjWizLogin(QXPrjWizModel& m, QWidget* parent)
    : CQXPrjWizPage(QXPrjWizModel::Login, 200, tr("Create a New Project - User Authentication"), m, parent)
{
    Body()->addWidget(QXText(this, 1200, tr("Some web sites only allow access to registered users."), true));
    Body()->addWidget(QXText(this, 1201, tr("If this site requires user authentication, enter the following "
                                            "information. This information will be sent in a standard "
                                            "encoded format to the web site.")));
    Body()->addWidget(QXText(this, 1202, tr("If this site does not require user authentication, you can "
                                            "leave these fields blank and proceed to the next page.")));
    auto* form = new QFormLayout;
    m_user = QXEdit(this, 1140);
    m_password = QXEdit(this, 1141);
    // Hides the characters on screen only; text() still returns the real password for Store.
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QXText(this, 1203, tr("User ID:")), m_user);
    form->addRow(QXText(this, 1204, tr("Password:")), m_password);
    Body()->addLayout(form);
    Body()->addStretch();
}

void CQXPrjWizLogin::Load()
{
    m_user->setText(Q(S().userId));
    m_password->setText(Q(S().password));
}

void CQXPrjWizLogin::Store()
{
    // Neither field is trimmed, so spaces at the ends of a password are kept. Fields left blank
    // overwrite earlier values with empty strings.
    S().userId = S8(m_user->text());
    S().password = S8(m_password->text());
}

// ---- 7 folder ----

CQXPrjWizFolder::CQXPrjWizFolder(QXPrjWizModel& m, QWidget* parent)
    : CQXPrjWizPage(QXPrjWizModel::Folder, 201, tr("Create a New Project - Project Directory"), m, parent)
{
    Body()->addWidget(QXText(this, 1205, tr("Please specify a directory name you want the downloaded files "
                                            "to be saved in."), true));
    Body()->addWidget(QXText(this, 1206, tr("Type the directory name or press the \"...\" button to find it.")));
    auto* row = new QHBoxLayout;
    row->addWidget(QXText(this, 1207, tr("Save in Directory:")));
    m_folder = QXEdit(this, 1142);
    row->addWidget(m_folder, 1);
    QPushButton* browse = QXButton(this, 1143, tr("..."));
    row->addWidget(browse);
    Body()->addLayout(row);
    Body()->addWidget(QXText(this, 1208, tr("Notes:")));
    Body()->addWidget(QXText(this, 1209, tr("- It is recommended to save each project in a separate directory.\n"
                                            "- If the directory does not exist yet, it will be created "
                                            "automatically.")));
    Body()->addStretch();
    connect(browse, &QPushButton::clicked, this, [this] {
        // Keeps the typed directory in the settings even if the dialog is then cancelled.
        Store();
        const QString dir = QFileDialog::getExistingDirectory(this, tr("Save in Directory"),
                                                              Q(GetOptLastFilesDir()));
        // The dialog returns an empty string on cancel; going on would wipe the folder and the
        // remembered directory.
        if (dir.isEmpty())
            return;
        S().downloadFolder = S8(dir);
        // Remembers the choice as the place where this dialog opens next time.
        SetOptLastFilesDir(S8(dir));
        m_folder->setText(dir);
    });
}

void CQXPrjWizFolder::Load()
{
    // The folder is worked out on the first activation, even if the settings already have one,
    // which is then passed to DefaultFolder. Later it is worked out again only when empty. So
    // going back to change the title does not replace a folder the user has accepted or typed, but
    // clearing the field brings a proposal back.
    if (m_firstShow || S().downloadFolder.empty())
        S().downloadFolder = QXPrjWizModel::DefaultFolder(S().downloadFolder, S().title, GetOptLastDir(),
                                                          GetDefaultDownloadFolder());
    m_firstShow = false;
    m_folder->setText(Q(S().downloadFolder));
}

// A field holding only spaces becomes empty, which makes the next Load propose a folder again.
void CQXPrjWizFolder::Store() { S().downloadFolder = S8(m_folder->text().trimmed()); }

// ---- 8 default or custom options ----

CQXPrjWizOptions::CQXPrjWizOptions(QXPrjWizModel& m, QWidget* parent)
    : CQXPrjWizPage(QXPrjWizModel::DefaultOrCustom, 202, tr("Create a New Project - Options"), m, parent)
{
    Body()->addWidget(QXText(this, 1210, tr("You can set the download options for this site, or just use "
                                            "the default options."), true));
    Body()->addWidget(QXText(this, 1211, tr("If you are new to Quarrydex it is recommended that you accept "
                                            "the default values.")));
    m_default = QXRadio(this, 1030, tr("Use the default download options"));
    m_custom = QXRadio(this, 1031, tr("Let me specify custom download options"));
    Body()->addWidget(m_default);
    Body()->addWidget(m_custom);
    Body()->addWidget(QXText(this, 1212, tr("Notes:")));
    Body()->addWidget(QXText(this, 1213, tr("Setting the download options explicitly is the best way to "
                                            "customize what is downloaded. They can be edited later with "
                                            "the \"Project Settings\" button on the toolbar.")));
    Body()->addStretch();
}

// Any nonzero useDefaultOptions counts as the default choice; Store writes it back as exactly 1 or
// 0.
void CQXPrjWizOptions::Load() { (m_model.useDefaultOptions ? m_default : m_custom)->setChecked(true); }
void CQXPrjWizOptions::Store() { m_model.useDefaultOptions = m_default->isChecked() ? 1 : 0; }

// ---- 9 custom options ----

CQXPrjWizCustom::CQXPrjWizCustom(QXPrjWizModel& m, QWidget* parent)
    : CQXPrjWizPage(QXPrjWizModel::CustomOptions, 203, tr("Create a New Project - Custom Options"), m, parent)
{
    auto* from = new QGroupBox(tr("Load Files from"), this);
    from->setObjectName(QStringLiteral("ctl_1214"));
    auto* fromRow = new QHBoxLayout(from);
    // The server and directory choices sit in separate group boxes because radio buttons exclude
    // each other within one parent. Placed directly in the outer box, all four would form one
    // group and only one could be checked.
    auto* server = new QGroupBox(tr("Server"), from);
    auto* sv = new QVBoxLayout(server);
    m_startServer = QXRadio(server, 1144, tr("The starting Server only"));
    m_allServers = QXRadio(server, 1145, tr("All Servers"));
    sv->addWidget(m_startServer);
    sv->addWidget(m_allServers);
    auto* dirs = new QGroupBox(tr("Directory"), from);
    auto* dv = new QVBoxLayout(dirs);
    // The doubled ampersand shows as a single one; a lone ampersand would mark a keyboard shortcut
    // in Qt.
    m_belowStart = QXRadio(dirs, 1146, tr("Within the starting Dir. && below"));
    m_allDirs = QXRadio(dirs, 1147, tr("All Directories"));
    dv->addWidget(m_belowStart);
    dv->addWidget(m_allDirs);
    fromRow->addWidget(server);
    fromRow->addWidget(dirs);
    Body()->addWidget(from);

    auto* types = new QGroupBox(tr("File Types"), this);
    auto* tl = new QHBoxLayout(types);
    // The position in these arrays is the link to the file type: Load and Store pair box i with
    // entry i of the form's bit table, so ids, texts and bits must be reordered together. The ids
    // need to be unique only within a page; 1137 and 1138 also name edit fields on the title and
    // address pages.
    const int ids[7] = {1149, 1133, 1134, 1135, 1136, 1137, 1138};
    const char* texts[7] = {"HTML", "Image", "Audio", "Video", "Java", "Doc.", "Arch."};
    for (int i = 0; i < 7; ++i) {
        m_types[static_cast<std::size_t>(i)] = QXCheck(types, ids[i], tr(texts[i]));
        tl->addWidget(m_types[static_cast<std::size_t>(i)]);
    }
    Body()->addWidget(types);

    auto* speed = new QGroupBox(tr("Speed"), this);
    auto* sl = new QHBoxLayout(speed);
    sl->addWidget(QXText(speed, 1219, tr("Number of files to download simultaneously (1-100):")), 1);
    m_connections = new QSpinBox(speed);
    m_connections->setObjectName(QStringLiteral("ctl_1148"));
    m_connections->setRange(1, 100);
    sl->addWidget(m_connections);
    Body()->addWidget(speed);
    QPushButton* advanced = QXButton(this, 1364, tr("Advanced..."));
    Body()->addWidget(advanced, 0, Qt::AlignRight);
    Body()->addStretch();
    connect(advanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });
}

void CQXPrjWizCustom::Load()
{
    (S().allServers ? m_allServers : m_startServer)->setChecked(true);
    (S().startingFolderOnly ? m_belowStart : m_allDirs)->setChecked(true);
    // A box is ticked when its bit is set in the mask, whatever the other bits are.
    for (std::size_t i = 0; i < m_types.size(); ++i)
        m_types[i]->setChecked((S().fileTypeMask & QXSettingsForm::kBoxBits[i]) != 0);
    // The spin box forces the value into its range, so a stored 0 shows as 1 and a stored 250 as
    // 100. The next Store then saves the corrected number.
    m_connections->setValue(S().connections);
}

void CQXPrjWizCustom::Store()
{
    S().allServers = m_allServers->isChecked() ? 1 : 0;
    S().startingFolderOnly = m_belowStart->isChecked() ? 1 : 0;
    // Collected in box order, which is the order MaskFromBoxes is given them in; its result
    // replaces the whole mask.
    std::array<bool, 7> ticked{};
    for (std::size_t i = 0; i < m_types.size(); ++i)
        ticked[i] = m_types[i]->isChecked();
    S().fileTypeMask = QXSettingsForm::MaskFromBoxes(ticked);
    // Keeps the stored number between 1 and 100 on its own, even if the spin box range is changed.
    S().connections = std::clamp(m_connections->value(), 1, 100);
}

// Opens the full settings dialog on the same settings object as the wizard, not on a copy. Store
// must come first, or the dialog would start from values older than those on this page.
void CQXPrjWizCustom::OnAdvanced()
{
    Store();
    CQXProjectDlg dlg(this);
    dlg.m_settings = &S();
    dlg.m_downloadRunning = 0;
    dlg.m_startPage = 3;
    // After acceptance the controls are filled again; otherwise they would keep the old values,
    // and the next Store would write these over the changes made in the dialog.
    if (dlg.exec() == QDialog::Accepted)
        Load();
}

// ---- 10 finish ----

CQXPrjWizFinish::CQXPrjWizFinish(QXPrjWizModel& m, QWidget* parent)
    : CQXPrjWizPage(QXPrjWizModel::Finish, 204, tr("Create a New Project - Finish"), m, parent)
{
    Body()->addWidget(QXText(this, 1185, tr("Congratulations!"), true));
    Body()->addWidget(QXText(this, 1186, tr("That's it, just press the Finish now to complete creation of "
                                            "the project.")));
    Body()->addWidget(QXText(this, 1187, tr("You also have the option to save the project and start the "
                                            "download when you press the Finish button. If you select this "
                                            "option, you will be asked about the project file name.")));
    Body()->addWidget(QXText(this, 1188, tr("The download can be started later with the \"Download\" button "
                                            "on the toolbar, and the result viewed in the integrated or any "
                                            "external browser.")));
    m_start = QXCheck(this, 1130, tr("Save the project and start the download now"));
    m_hide = QXCheck(this, 1131, tr("Don't show this wizard again"));
    Body()->addWidget(m_start);
    Body()->addWidget(m_hide);
    Body()->addStretch();
}

void CQXPrjWizFinish::Load()
{
    m_start->setChecked(m_model.saveAndStart != 0);
    m_hide->setChecked(m_model.hideWizard != 0);
}

// Only records the two choices as 1 or 0. Saving, starting the download and hiding the wizard are
// not done by this page.
void CQXPrjWizFinish::Store()
{
    m_model.saveAndStart = m_start->isChecked() ? 1 : 0;
    m_model.hideWizard = m_hide->isChecked() ? 1 : 0;
}
