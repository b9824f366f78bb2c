#pragma once
// Node properties of the contents tree ("Folder Properties" / "Link
// Properties"): title, address and file name become writable after
// "Change properties" is ticked; status, size and level stay read only.
#include <QDialog>

class QCheckBox;
class QLineEdit;

class CQXPropDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXPropDlg(QWidget* parent = nullptr);

    QString m_title, m_fileName, m_address, m_size, m_status;
    int m_level = 0;
    int m_newNode = 0;        // starts writable, the box ticked
    int m_changeAllowed = 0;  // in: the box may be ticked; out: it was at OK
    int m_kind = 2;           // 2 folder or page, 3 file

    int exec() override;
    void accept() override;
    void EnableEditing(bool writable);
    QCheckBox* ChangeBox() const { return m_change; }
    QLineEdit* TitleEdit() const { return m_titleEdit; }

private:
    QLineEdit* m_titleEdit;
    QLineEdit* m_addressEdit;
    QLineEdit* m_fileEdit;
    QLineEdit* m_statusEdit;
    QLineEdit* m_sizeEdit;
    QLineEdit* m_levelEdit;
    QCheckBox* m_change;
};
