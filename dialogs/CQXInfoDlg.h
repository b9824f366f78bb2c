#pragma once
// The modeless one-line wait box ("Stopping the download, please wait...").
// It takes no input; ShowAndRepaint paints it before the opener's work.
#include <QDialog>

class QLabel;

class CQXInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXInfoDlg(const QString& text, QWidget* parent = nullptr);
    void ShowAndRepaint();
    QString Text() const;

private:
    QLabel* m_text;
};
