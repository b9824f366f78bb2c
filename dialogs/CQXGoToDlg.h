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
    // One import (55520 Local Files...); false when nothing was chosen.
    bool RunImport(int command);

private:
    QLineEdit* m_edit;
    QMenu* m_importMenu;
};
