#pragma once
// "Choose the Language" (dialog 242): the language files found and English.
// The caller sets m_fill, m_useLanguageFile and m_languageFile, runs it,
// and after OK stores the two values into the options.
#include "dialogs/QXLanguageChoice.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;

class CQXLngWizDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXLngWizDlg(QWidget* parent = nullptr);

    int m_fill = 0;
    int m_useLanguageFile = 0;
    std::string m_languageFile;

    // Fills the list (only with m_fill set) from the language folder.
    void FillLanguageList();
    void FillLanguageList(const QXLanguageList& list);
    QComboBox* List() const { return m_list; }
    QLabel* Link() const { return m_link; }
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QXLanguageChoice m_choice;
    QComboBox* m_list;
    QLabel* m_link;
    bool m_filled = false;
};
