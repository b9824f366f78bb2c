#pragma once
// Advanced, "File Filters" tab: the file-type groups of the mask and the
// extension lists of the record the dialog edits (its working copy).
#include "dialogs/CQXPrjPage.h"
#include "model/QXFileTypeEntry.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CQXPrjPage4_2 : public CQXPrjPage {
    Q_OBJECT
public:
    explicit CQXPrjPage4_2(QWidget* parent);
    QXProjectSettings* m_record = nullptr;
    void Load(const QXSettingsForm& f) override;
    bool Store(QXSettingsForm& f) override;

private:
    CQXCustomArray* SelectedList() const;
    void FillExtensions();
    void StoreGroup();
    void ShowSizeLimits();
    void ReadSizeLimits(QXFileTypeEntry& e) const;
    void UpdateControls();

    QListWidget* m_groups;
    QListWidget* m_exts;
    QLineEdit* m_edit;
    QPushButton *m_add, *m_remove, *m_checkAll, *m_clearAll, *m_reset;
    QCheckBox *m_minOn, *m_maxOn, *m_same;
    QLineEdit *m_min, *m_max;
    int m_shownGroup = -1;
    int m_shownExt = -1;
};
