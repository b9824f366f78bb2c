/*
 * Holds one URL rule in two linked forms, the whole URL and its parts, with a preview line below.
 * exec copies the public members into the fields and accept copies the fields back; Cancel leaves
 * the members alone. In between, typing in the URL runs SplitUrl and editing a part runs JoinUrl.
 * The two don't set each other off because they hang on signals that only user input sends, while
 * the preview hangs on signals that setText sends too.
 */
#include "dialogs/CQXUrlFilter.h"
#include "dialogs/QXDialogHelp.h"

#include "dialogs/QXDialogControls.h"
#include "model/CQXUrl.h"
#include "offline/ReportText.h"
#include "platform/AppServices.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

// The connections come last, when the widgets their slots read exist; filling the protocol list
// before that starts no preview.
CQXUrlFilter::CQXUrlFilter(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_193"));
    setWindowTitle(tr("URL Filter"));
    auto* col = new QVBoxLayout(this);
    auto* action = new QGroupBox(tr("Filter Action"), this);
    auto* al = new QHBoxLayout(action);
    m_exclude = QXRadio(action, 1030, tr("Exclude"));
    m_include = QXRadio(action, 1031, tr("Include"));
    al->addWidget(m_exclude);
    al->addWidget(m_include);
    col->addWidget(action);
    auto* form = new QFormLayout;
    m_url = QXEdit(this, 1139);
    form->addRow(tr("URL:"), m_url);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    form->addRow(line);
    m_protocol = new QComboBox(this);
    m_protocol->setObjectName(QStringLiteral("ctl_1135"));
    // Each item carries its mask as data, which accept stores and SelectProtocol searches for. The
    // single protocols are separate bits, and All is their sum: 1 + 2 + 4 + 8 = 15.
    const std::pair<const char*, int> items[5] = {{"http", 1}, {"https", 2}, {"ftp", 4}, {"file", 8}, {"All", 15}};
    for (const auto& [text, mask] : items)
        m_protocol->addItem(tr(text), mask);
    form->addRow(tr("Protocol:"), m_protocol);
    m_serverEdit = QXEdit(this, 1136);
    m_directoryEdit = QXEdit(this, 1137);
    m_fileEdit = QXEdit(this, 1138);
    form->addRow(tr("Server:"), m_serverEdit);
    form->addRow(tr("Directory:"), m_directoryEdit);
    form->addRow(tr("File name:"), m_fileEdit);
    col->addLayout(form);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("qx_filter_preview"));
    m_preview->setWordWrap(true);
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(m_preview);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         this);
    col->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QXDialogHelp::Attach(this, buttons, 0x30240);
    // textEdited is sent for typing but not for setText, so SplitUrl can fill the parts without
    // JoinUrl rewriting the URL under the cursor. With textChanged the two would call each other.
    connect(m_url, &QLineEdit::textEdited, this, [this] { SplitUrl(); });
    for (QLineEdit* e : {m_serverEdit, m_directoryEdit, m_fileEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { JoinUrl(); });
    // activated likewise comes only from the user, not from the setCurrentIndex that SplitUrl
    // causes.
    connect(m_protocol, &QComboBox::activated, this, [this] { JoinUrl(); });
    for (QLineEdit* e : {m_url, m_serverEdit, m_directoryEdit, m_fileEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
    connect(m_protocol, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    // Listening to one radio button is enough: both share a parent and exclude each other, so
    // choosing Exclude also toggles Include.
    connect(m_include, &QRadioButton::toggled, this, [this] { UpdatePreview(); });
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}

int CQXUrlFilter::exec()
{
    // The fields show the rule's own parts; the URL is joined from them.
    m_serverEdit->setText(QString::fromStdString(m_server));
    m_directoryEdit->setText(QString::fromStdString(m_directory));
    m_fileEdit->setText(QString::fromStdString(m_file));
    SelectProtocol(m_protocols);
    // A mask without an item of its own leaves the selection as it was; the first item steps in
    // only when nothing is selected.
    if (m_protocol->currentIndex() < 0)
        m_protocol->setCurrentIndex(0);
    m_url->setText(QString::fromStdString(FormatUrlFilterRule(m_protocols, m_server, m_directory, m_file)));
    (m_action ? m_include : m_exclude)->setChecked(true);
    // With several addresses only the include or exclude choice stays open; accept still writes
    // the disabled fields' texts back.
    for (QWidget* w : std::initializer_list<QWidget*>{m_url, m_protocol, m_serverEdit, m_directoryEdit, m_fileEdit})
        w->setEnabled(!m_severalAddresses);
    return QDialog::exec();
}

std::string CQXUrlFilter::MatchedAddresses(int protocols, const std::string& server, const std::string& directory,
                                           const std::string& file)
{
    std::string scheme = FormatUrlFilterRule(protocols, std::string(), std::string(), std::string());
    if (scheme.empty())
        scheme = "*://";
    // An empty directory matches any folder, files of the top one included.
    return scheme + (server.empty() ? "*" : server) + "/" + (directory.empty() ? std::string() : directory + "/") +
           (file.empty() ? "*" : file);
}

std::string CQXUrlFilter::PreviewText(int action, int protocols, const std::string& server,
                                      const std::string& directory, const std::string& file)
{
    std::string text = FillUiFormat(LoadUiString(action ? 59745 : 59744),
                                    {MatchedAddresses(protocols, server, directory, file)});
    if (!directory.empty() && directory.back() != '*')
        text += "\n" + FillUiFormat(LoadUiString(59746), {directory + "/*"});
    return text;
}

void CQXUrlFilter::UpdatePreview()
{
    if (m_updating)
        return;
    m_preview->setText(QString::fromStdString(PreviewText(
        m_include->isChecked() ? 1 : 0, m_protocol->currentIndex() < 0 ? 15 : m_protocol->currentData().toInt(),
        m_serverEdit->text().toStdString(), m_directoryEdit->text().toStdString(),
        m_fileEdit->text().toStdString())));
}

void CQXUrlFilter::SelectProtocol(int mask)
{
    const int i = m_protocol->findData(mask);
    if (i >= 0)
        m_protocol->setCurrentIndex(i);
}

void CQXUrlFilter::SplitUrl()
{
    const std::string url = m_url->text().toStdString();
    std::string server, directory, file;
    CQXUrl::GetServerPart(url, server);
    CQXUrl::GetDirectoryPart(url, directory);
    CQXUrl::GetFilePart(url, file);
    SelectProtocol(CQXUrl::GetProtocolFlag(url));
    m_serverEdit->setText(QString::fromStdString(server));
    m_directoryEdit->setText(QString::fromStdString(directory));
    m_fileEdit->setText(QString::fromStdString(file));
}

void CQXUrlFilter::JoinUrl()
{
    if (m_protocol->currentIndex() < 0)
        return;
    m_url->setText(QString::fromStdString(FormatUrlFilterRule(
        m_protocol->currentData().toInt(), m_serverEdit->text().toStdString(),
        m_directoryEdit->text().toStdString(), m_fileEdit->text().toStdString())));
}

void CQXUrlFilter::accept()
{
    // Without a selected protocol there is no mask to store, so the dialog stays open.
    if (m_protocol->currentIndex() < 0)
        return;
    m_action = m_include->isChecked() ? 1 : 0;
    m_protocols = m_protocol->currentData().toInt();
    m_server = m_serverEdit->text().toStdString();
    m_directory = m_directoryEdit->text().toStdString();
    m_file = m_fileEdit->text().toStdString();
    QDialog::accept();
}
