#pragma once
// Asks whether to download the video clip shown in the browser, and in
// which of the offered formats.
#include <QDialog>
#include <QStringList>

class QComboBox;

class CQXVideoDownloadDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXVideoDownloadDlg(QWidget* parent = nullptr);
    // Filled by the opener before exec(), one line per stream.
    QStringList m_formats;
    // The chosen line after Yes; -1 when there was none.
    int m_selected = 0;

    int exec() override;
    void accept() override;

private:
    QComboBox* m_list = nullptr;
};
