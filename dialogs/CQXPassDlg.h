#pragma once
// "Enter Password": asks for the password of a protected project.
#include <QDialog>

#include <string>

class QLineEdit;

class CQXPassDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXPassDlg(QWidget* parent = nullptr);
    // True and the entered password on OK; false and password unchanged else.
    bool AskPassword(std::string& password);
    QLineEdit* Edit() const { return m_edit; }

private:
    QLineEdit* m_edit;
};
