#pragma once
// "General": start-up and saving, wizards, the default template, the pages
// shown at start and the version check.
#include "dialogs/CQXOptPage.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CQXOptPage2 : public CQXOptPage {
    Q_OBJECT
public:
    CQXOptPage2(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXOptionsForm& f) override;
    bool Store(QXOptionsForm& f) override;
    void EnableControls(int locked) override;
    // Empties the template list, keeping the typed text.
    void ClearTemplateList();

private:
    QCheckBox *m_autoLoad, *m_autoSave, *m_periodic, *m_wizard, *m_useTemplate;
    QCheckBox *m_welcome, *m_firstPage, *m_checkUpdates;
    QLineEdit* m_minutes;
    QComboBox *m_template, *m_interval;
    QPushButton* m_browse;
    int m_rememberTemplates = 1;
};
