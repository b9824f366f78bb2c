#pragma once
// The notice that the integrated browser cannot be used, with "Do not show
// this message again".
#include <QDialog>

class QCheckBox;

class CQXBrwWarning : public QDialog {
    Q_OBJECT
public:
    explicit CQXBrwWarning(QWidget* parent = nullptr);
    int m_dontShow = 0;
    int exec() override;
    void accept() override;
    QCheckBox* Box() const { return m_box; }

private:
    QCheckBox* m_box;
};
