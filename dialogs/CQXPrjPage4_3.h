#pragma once
// Advanced, "URL Filters" tab: protocols, servers, directories and the
// filter rules. The rows hold rules of their own until the tab is stored,
// so Cancel leaves the record's rules alone.
#include "dialogs/CQXPrjPage.h"

#include <vector>

class QCheckBox;
class QRadioButton;
class QToolButton;
class QTreeWidget;

class CQXPrjPage4_3 : public CQXPrjPage {
    Q_OBJECT
public:
    explicit CQXPrjPage4_3(QWidget* parent);
    QXProjectSettings* m_record = nullptr;
    void Load(const QXSettingsForm& f) override;
    bool Store(QXSettingsForm& f) override;
    bool AllServersChosen() const;
    const CQXUrlArray& Rules() const { return m_rules; }
    // The text of a protocol mask in the rule list ("All" for 15 and any
    // mask that is none of the five).
    static QString ProtocolText(int mask);

signals:
    void ChoicesChanged();

private:
    void FillRows(int select);
    void EditRule(int row);
    QCheckBox* m_proto[4];
    QRadioButton *m_startServer, *m_allServers, *m_belowStart, *m_allDirs;
    QTreeWidget* m_list;
    QToolButton *m_insert, *m_edit, *m_remove;
    CQXUrlArray m_rules;
};
