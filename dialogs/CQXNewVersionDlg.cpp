/*
 * Announces a newer version with its number and feature text, and asks a yes or no question. The
 * constructor builds the window from the string table, SetVersionInfo then fills the two read-only
 * fields, and the answer is the dialog's result. The feature text arrives with its line breaks
 * written as a backslash and an n, which are turned into real ones for display only.
 */
#include "dialogs/CQXNewVersionDlg.h"

#include "dialogs/CAboutDlg.h"
#include "platform/AppServices.h"
#include "views/CQXLogoBmp.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString Ui(int id) { return QString::fromStdString(LoadUiString(id)); }
} // namespace

CQXNewVersionDlg::CQXNewVersionDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlg_262"));
    // Texts are looked up once, here; a language change does not reach a dialog already built.
    setWindowTitle(Ui(59500));
    auto* layout = new QVBoxLayout(this);
    m_logo = CAboutDlg::MakeLogo(this);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    auto* head = new QLabel(Ui(59501), this);
    head->setObjectName(QStringLiteral("ctl_1459"));
    head->setAlignment(Qt::AlignCenter);
    layout->addWidget(head);
    auto* form = new QFormLayout;
    m_version = new QLineEdit(this);
    m_version->setObjectName(QStringLiteral("ctl_1455"));
    m_version->setReadOnly(true);
    form->addRow(Ui(59502), m_version);
    layout->addLayout(form);
    layout->addWidget(new QLabel(Ui(59503), this));
    m_features = new QPlainTextEdit(this);
    m_features->setObjectName(QStringLiteral("ctl_1456"));
    m_features->setReadOnly(true);
    layout->addWidget(m_features, 1);
    auto* ask = new QLabel(Ui(59504), this);
    ask->setObjectName(QStringLiteral("ctl_1462"));
    ask->setAlignment(Qt::AlignCenter);
    ask->setWordWrap(true);
    layout->addWidget(ask);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    QPushButton* yes = buttons->button(QDialogButtonBox::Yes);
    yes->setObjectName(QStringLiteral("ctl_1"));
    // Enter answers Yes, and the focus set at the end of the constructor puts the keyboard there
    // instead of in a text field.
    yes->setDefault(true);
    buttons->button(QDialogButtonBox::No)->setObjectName(QStringLiteral("ctl_2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    yes->setFocus();
}

// Copies the text and turns each backslash followed by n into one newline. The four characters a,
// \, n, b become three: a, newline, b. There is no way to escape the pair: with two backslashes
// before the n, the first is kept and the second still makes a newline.
std::string CQXNewVersionDlg::FeaturesForDisplay(const std::string& features) {
    std::string out;
    for (size_t i = 0; i < features.size(); ++i) {
        // The length test comes before the look ahead, so a backslash at the very end is copied as
        // it is.
        if (features[i] == '\\' && i + 1 < features.size() && features[i + 1] == 'n') {
            out += '\n';
            // Skips the n, which has been used up together with the backslash.
            ++i;
        } else {
            out += features[i];
        }
    }
    return out;
}

void CQXNewVersionDlg::SetVersionInfo(const std::string& version, const std::string& features) {
    m_version->setText(QString::fromStdString(version));
    m_features->setPlainText(QString::fromStdString(FeaturesForDisplay(features)));
}
