#pragma once
// "New Version": a newer version was found; shows its number and features
// and asks whether to get it (Yes accepts, No rejects).
#include <QDialog>

#include <string>

class CQXLogoBmp;
class QLineEdit;
class QPlainTextEdit;

class CQXNewVersionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQXNewVersionDlg(QWidget* parent = nullptr);
    // Sets both texts; "\n" written as two characters in the features starts a line.
    void SetVersionInfo(const std::string& version, const std::string& features);
    // The features as shown.
    static std::string FeaturesForDisplay(const std::string& features);
    QLineEdit* VersionEdit() const { return m_version; }
    QPlainTextEdit* FeaturesEdit() const { return m_features; }
    CQXLogoBmp* Logo() const { return m_logo; }

private:
    CQXLogoBmp* m_logo;
    QLineEdit* m_version;
    QPlainTextEdit* m_features;
};
