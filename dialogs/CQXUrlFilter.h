#pragma once
// "URL Filter": one include or exclude rule. The URL field is split into
// protocol, server, directory and file name as it is typed, and joined
// again from them as they are edited; the caller's parts fill the fields.
#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CQXUrlFilter : public QDialog {
    Q_OBJECT
public:
    explicit CQXUrlFilter(QWidget* parent = nullptr);

    int m_action = 1;      // 1 include, 0 exclude
    int m_protocols = 1;   // 1, 2, 4, 8 or 15
    std::string m_server, m_directory, m_file;
    int m_severalAddresses = 0;

    int exec() override;
    void accept() override;
    QLineEdit* UrlField() const { return m_url; }
    QLabel* PreviewLine() const { return m_preview; }

    // The addresses a rule matches, as one wildcard, and a note when a folder
    // leaves out its sub-folders: the dialog's preview line.
    static std::string MatchedAddresses(int protocols, const std::string& server, const std::string& directory,
                                        const std::string& file);
    static std::string PreviewText(int action, int protocols, const std::string& server,
                                   const std::string& directory, const std::string& file);

private:
    void UpdatePreview();
    void SplitUrl();
    void JoinUrl();
    void SelectProtocol(int mask);

    QRadioButton* m_include;
    QRadioButton* m_exclude;
    QLineEdit* m_url;
    QComboBox* m_protocol;
    QLineEdit* m_serverEdit;
    QLineEdit* m_directoryEdit;
    QLineEdit* m_fileEdit;
    QLabel* m_preview;
    bool m_updating = false;
};
