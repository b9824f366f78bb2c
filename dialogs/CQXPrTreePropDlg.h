#pragma once
// Properties of an entry of the Projects pane: its title and, for a
// project, its project file with "..." to choose another; both become
// writable after "Change properties" is ticked.
#include <QDialog>

class CQXDoc;
class QCheckBox;
class QLineEdit;
class QToolButton;

class CQXPrTreePropDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXPrTreePropDlg(QWidget* parent = nullptr);

    CQXDoc* m_doc = nullptr;   // asks for the file of "..."; may be null
    int m_folder = 0;          // a folder has no project file
    QString m_title, m_projectFile;
    int m_changeProperties = 0;

    int exec() override;
    void accept() override;
    void EnableEditing();
    void OnBrowse();

    QLineEdit* TitleEdit() const { return m_titleEdit; }
    QLineEdit* FileEdit() const { return m_fileEdit; }
    QToolButton* BrowseButton() const { return m_browse; }
    QCheckBox* ChangeBox() const { return m_change; }

private:
    QLineEdit* m_titleEdit;
    QLineEdit* m_fileEdit;
    QToolButton* m_browse;
    QCheckBox* m_change;
};
