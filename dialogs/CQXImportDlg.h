#pragma once
// "Import": the bookmarks of another browser as a tree; a link chosen (OK
// or a double click) is the result. Sources: 1 Chromium and Chrome ("Internet
// Explorer Favorites"), 0 Firefox ("Netscape Bookmarks"), 2 an exported
// bookmark file (m_file).
#include "dialogs/CQXBkmark.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CQXImportDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXImportDlg(QWidget* parent = nullptr);

    QString m_address;   // out: the chosen address
    int m_source = 1;
    QString m_file;      // source 2: the bookmark file
    QString m_home;      // the folder searched; the user's home when empty
    // Picks a Firefox profile of several (the profile dialog when unset).
    CQXBkmark::ProfileChooser m_chooseProfile;
    std::function<void(int topic)> m_showHelp;

    // Without Firefox bookmarks (source 0) or a readable file (source 2)
    // the dialog closes at once: Rejected.
    int exec() override;
    void accept() override;
    QTreeWidget* Tree() const { return m_tree; }
    QLineEdit* AddressEdit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }

private:
    bool FillTree();
    void AddItems(const QXBookmarkItem& folder, QTreeWidgetItem* parent);
    void OnSelectionChanged();

    QTreeWidget* m_tree;
    QLineEdit* m_edit;
    QPushButton* m_ok;
};
