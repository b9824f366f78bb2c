#pragma once
// "About Quarrydex": the logo, the program's name and version, the link to
// the maker's web site (string 55517) and a note line.
#include <QDialog>

class CQXLinkWnd;
class CQXLogoBmp;
class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    CQXLinkWnd* SiteLink() const { return m_link; }
    CQXLogoBmp* Logo() const { return m_logo; }
    // The program's logo control on dialog (ctl_1306), four text lines high.
    static CQXLogoBmp* MakeLogo(QWidget* dialog);

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyTextColours();

    CQXLinkWnd* m_link = nullptr;
    CQXLogoBmp* m_logo = nullptr;
    QLabel* m_note = nullptr;
};
