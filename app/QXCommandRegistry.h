#pragma once
// The frame's one command table: command id -> QAction, handler and update
// rule. Menus, toolbars and the tray menu show the same QAction. Update
// rules run when a menu opens and on the idle tick; a rule that sets nothing
// leaves the action as it was.
#include "panels/QXCmdUI.h"

#include <QObject>

#include <functional>
#include <map>
#include <vector>

class QAction;

class QXCommandRegistry : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using Rule = std::function<void(QXCmdUI&)>;

    explicit QXCommandRegistry(QObject* parent = nullptr);

    // Adds (or replaces) a command; the action's object name is "cmd_<id>".
    QAction* Add(int id, const QString& text, Handler handler, Rule rule);
    // Rule that never touches the state.
    static Rule NoRule();

    QAction* Action(int id) const;
    bool Has(int id) const { return m_entries.count(id) != 0; }
    bool HasHandler(int id) const;
    bool HasRule(int id) const;
    std::vector<int> Ids() const;

    // Runs the handler; false for an unknown id.
    bool Execute(int id);
    // Runs the rule without touching the action.
    QXCmdUI Query(int id) const;
    // Runs one rule, or every rule, and applies the results.
    void Update(int id);
    void UpdateAll();

private:
    struct Entry {
        QAction* action = nullptr;
        Handler handler;
        Rule rule;
    };
    std::map<int, Entry> m_entries;
};
