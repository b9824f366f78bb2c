#pragma once
// "Go To": the address the Browser tab opens. The ">>" import menu offers
// the bookmark imports and a local file.
#include <QDialog>

class QLineEdit;
class QMenu;

class CQXGoToDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXGoToDlg(QWidget* parent = nullptr);

    QString m_address;

    int exec() override;
    void accept() override;
    QLineEdit* Edit() const { return m_edit; }
    // One command of the import menu; false when nothing was chosen.
    bool RunImport(int command);
    QMenu* ImportMenu() const { return m_importMenu; }

private:
    QLineEdit* m_edit;
    QMenu* m_importMenu;
};
