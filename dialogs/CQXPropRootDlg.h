#pragma once
// "Website Properties": the project root's title, start address and counts,
// read only.
#include <QDialog>

class CQXPropRootDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXPropRootDlg(QWidget* parent = nullptr);

    QString m_title, m_address, m_totalSize;
    int m_found = 0, m_downloaded = 0, m_errors = 0, m_filtered = 0, m_incomplete = 0;

    int exec() override;

private:
    class QFormLayout* m_form;
    class QWidget* m_page;
};
