#pragma once
// "Choose the Download Type": the five download types as radio buttons,
// those whose bit is not allowed disabled ("Start new download" never is).
#include <QDialog>

class QRadioButton;

class CQXDldTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXDldTypeDlg(QWidget* parent = nullptr);

    int m_allowed = 0;   // bits 2, 4, 8, 16
    int m_type = 1;      // 1, 2, 4, 8 or 16

    // The type the dialog proposes: 4 when allowed, else 2 when allowed, else 1.
    static int ProposedType(int allowed);
    // Whether the radio of a type can be chosen.
    static bool IsAllowed(int allowed, int type) { return type == 1 || (allowed & type) != 0; }

    int exec() override;
    void accept() override;
    QRadioButton* Radio(int type) const;

private:
    QRadioButton* m_radios[5];
};
