#pragma once
// "Specify How To Convert Links": new files only (choice 1) or all files (0).
#include <QDialog>

class QRadioButton;

class CQXConvTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXConvTypeDlg(QWidget* parent = nullptr);

    int m_choice = 0;

    int exec() override;
    void accept() override;
    QRadioButton* NewOnly() const { return m_new; }
    QRadioButton* All() const { return m_all; }

private:
    QRadioButton* m_new;
    QRadioButton* m_all;
};
