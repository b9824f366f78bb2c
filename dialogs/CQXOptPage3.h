#pragma once
// "Language": the language files found and the built-in English.
#include "dialogs/CQXOptPage.h"

class QComboBox;

class CQXOptPage3 : public CQXOptPage {
    Q_OBJECT
public:
    CQXOptPage3(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXOptionsForm& f) override;
    bool Store(QXOptionsForm& f) override;
    void EnableControls(int locked) override;
    QComboBox* List() const { return m_list; }

private:
    QComboBox* m_list;
    QXFileChoice m_choice;
};
