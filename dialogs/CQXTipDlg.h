#pragma once
// "Tip of the Day": one tip at a time with Previous and Next, and the
// "Show tips at startup" switch. Close takes the switch; Esc leaves it.
#include "dialogs/QXTipModel.h"

#include <QDialog>

class QCheckBox;
class QLabel;

class CQXTipDlg : public QDialog {
    Q_OBJECT
public:
    CQXTipDlg(std::vector<std::string> tips, unsigned random, QWidget* parent = nullptr);
    // In: the ShowTips option; out after exec: what Close took (unchanged after Esc).
    int m_showAtStartup = 1;
    int exec() override;
    const QXTipModel& Model() const { return m_model; }
    QLabel* TipLabel() const { return m_text; }
    QCheckBox* StartupBox() const { return m_startup; }

private:
    void ShowTip();
    QXTipModel m_model;
    QLabel* m_text;
    QCheckBox* m_startup;
};
