#pragma once
// The contents tree's modeless "Find" dialog: text, where to look (titles,
// URLs, file names), direction and matching options. "Find Next" hands them
// to the owner; Cancel tells the owner it closed.
#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class CQXFindDlg : public QDialog {
    Q_OBJECT
public:
    // Flag bits.
    static constexpr int kTitles = 1, kUrls = 2, kFileNames = 4, kWholeWord = 8, kMatchCase = 16;
    static constexpr int kMaxRecent = 10;

    explicit CQXFindDlg(QWidget* parent = nullptr);

    int m_flags = 7;
    QString m_text;
    int m_direction = 1;   // 0 up, 1 down
    // The owner's search; unset: Find Next does nothing.
    std::function<void(const QString& text, int flags, int direction)> m_onFind;
    // Sent to the owner when the dialog is cancelled.
    std::function<void()> m_onClosed;

    // Values into the controls; recent texts fill the drop-down list.
    void LoadValues(const QStringList& recent);
    // "Find Next" is enabled with a text (or a pick from the list) and at
    // least one place to look.
    static bool CanFind(bool textPresent, int flags);
    // The drop-down list after a search for text (newest first, at most 10).
    static QStringList RememberText(QStringList list, const QString& text);

    QPushButton* FindButton() const { return m_find; }
    QComboBox* TextBox() const { return m_textBox; }
    QCheckBox* Box(int bit) const;

public slots:
    void accept() override;   // Find Next
    void reject() override;   // Cancel

private:
    void UpdateFindButton(bool textCounts);
    void ReadValues();

    QComboBox* m_textBox;
    QCheckBox* m_boxes[5];
    QRadioButton* m_up;
    QRadioButton* m_down;
    QPushButton* m_find;
};
