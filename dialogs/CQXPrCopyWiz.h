#pragma once
// "Export Project": the wizard of an export's choices (logic in
// QXExportWizardModel). Pages: welcome, what to export, target and
// options, the phone app's address, its transfer options, ready.
#include "dialogs/QXExportWizardModel.h"

#include <QWizard>

class CQXDoc;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

class CQXPrCopyWiz : public QWizard {
    Q_OBJECT
public:
    CQXPrCopyWiz(QWidget* parent, CQXDoc* doc, QXExportJob job, const std::string& projectPath, bool startNow);

    // The choices after Finish.
    const QXExportJob& Job() const { return m_model.Job(); }
    // The removable drive the card reader copies to (empty: not offered).
    void SetRemovableDrive(const std::string& drive);
    int nextId() const override;
    bool validateCurrentPage() override;
    void initializePage(int id) override;

private:
    QWizardPage* MakeWelcomePage();
    QWizardPage* MakeWhatPage();
    QWizardPage* MakeTargetPage();
    QWizardPage* MakeReadyPage();
    QWizardPage* MakePhonePage();
    QWizardPage* MakeTransferPage();
    int ChosenType() const;
    void Error(const QString& text);

    QXExportWizardModel m_model;
    CQXDoc* m_doc;
    QButtonGroup* m_kind = nullptr;
    QComboBox* m_container = nullptr;
    QLabel* m_targetHeading = nullptr;
    QLineEdit* m_path = nullptr;
    QCheckBox* m_withProject = nullptr;
    QCheckBox* m_withDownloads = nullptr;
    QWidget* m_filesGroup = nullptr;
    QWidget* m_zipGroup = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QWidget* m_csvGroup = nullptr;
    QComboBox* m_delimiter = nullptr;
    QListWidget* m_fields = nullptr;
    QLabel* m_compiler = nullptr;
    QLabel* m_space = nullptr;
    QLineEdit* m_address = nullptr;
    QButtonGroup* m_transfer = nullptr;
    QComboBox* m_batchSize = nullptr;
    QLabel* m_readyHeading = nullptr;
    QLabel* m_readyText = nullptr;
};
