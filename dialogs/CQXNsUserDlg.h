#pragma once
// "Netscape User Profile": picks one Firefox profile of several.
#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;

class CQXNsUserDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXNsUserDlg(QWidget* parent = nullptr);

    int m_index = 0;                        // in: selected; out: chosen, -1 none
    const QStringList* m_names = nullptr;   // the opener's profile names
    std::function<void(int topic)> m_showHelp;

    int exec() override;
    void accept() override;
    QComboBox* List() const { return m_list; }
    // Runs the dialog over names: the chosen index, -1 when cancelled.
    static int Choose(const QStringList& names, QWidget* parent);

private:
    QComboBox* m_list;
};
