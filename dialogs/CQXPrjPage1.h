#pragma once
// "General": title, download folder, one site or a list of start addresses.
#include "dialogs/CQXPrjPage.h"
#include "dialogs/QXUrlList.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QToolButton;

class CQXPrjPage1 : public CQXPrjPage {
    Q_OBJECT
public:
    explicit CQXPrjPage1(QWidget* parent);
    void Load(const QXSettingsForm& f) override;
    bool Store(QXSettingsForm& f) override;
    void SetDownloadRunning(bool running) override;
    // Appends the lines of a text to the list; the limit message once per
    // refused line.
    void PasteUrls(const QString& text);

private:
    void ApplyModeRule();
    void UpdateToolbar();
    void SyncFromWidget();
    void ShowList(int select);
    void ImportInto(int command);

    QLineEdit* m_title;
    QLineEdit* m_folder;
    QRadioButton* m_single;
    QRadioButton* m_list;
    QComboBox* m_address;
    QToolButton* m_import;
    QListWidget* m_urls;
    QToolButton* m_cmd[7];
    QXUrlList m_model;
};
