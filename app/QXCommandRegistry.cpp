/*
 * Keeps one entry per command id, so the widgets that show a command share one QAction and its
 * state. A trigger goes through Execute, which asks the rule and then runs the handler; Update
 * asks the same rule and copies the result to the action.
 */
#include "app/QXCommandRegistry.h"

#include <QAction>

QXCommandRegistry::QXCommandRegistry(QObject* parent) : QObject(parent) {}

QAction* QXCommandRegistry::Add(int id, const QString& text, Handler handler, Rule rule)
{
    // The entry is created on first use. A second Add for an id keeps the QAction, so menus and
    // toolbars that already show it stay valid.
    Entry& e = m_entries[id];
    if (!e.action) {
        e.action = new QAction(text, this);
        e.action->setObjectName(QStringLiteral("cmd_%1").arg(id));
        e.action->setData(id);
        // The lambda holds the id and not the handler, so a handler replaced later also serves
        // clicks on the old action.
        connect(e.action, &QAction::triggered, this, [this, id] { Execute(id); });
    } else {
        e.action->setText(text);
    }
    e.handler = std::move(handler);
    e.rule = std::move(rule);
    return e.action;
}

QXCommandRegistry::Rule QXCommandRegistry::NoRule()
{
    return [](QXCmdUI&) {};
}

QAction* QXCommandRegistry::Action(int id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.action;
}

bool QXCommandRegistry::HasHandler(int id) const
{
    auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.handler;
}

bool QXCommandRegistry::HasRule(int id) const
{
    auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.rule;
}

std::vector<int> QXCommandRegistry::Ids() const
{
    std::vector<int> ids;
    ids.reserve(m_entries.size());
    for (const auto& [id, e] : m_entries)
        ids.push_back(id);
    return ids;
}

bool QXCommandRegistry::Execute(int id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.handler)
        return false;
    // The rule may have changed since the last tick: a disabled command
    // does nothing, as a greyed menu item would.
    QXCmdUI ui = Query(id);
    // Still true: the id has a handler, and false would tell the caller that the command is
    // unknown.
    if (ui.enabled && !*ui.enabled)
        return true;
    Handler h = it->second.handler;   // a handler may replace its own entry
    h();
    return true;
}

QXCmdUI QXCommandRegistry::Query(int id) const
{
    QXCmdUI ui;
    ui.id = id;
    auto it = m_entries.find(id);
    if (it != m_entries.end() && it->second.rule)
        it->second.rule(ui);
    return ui;
}

void QXCommandRegistry::Update(int id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    QXCmdUI ui = Query(id);
    QAction* a = it->second.action;
    if (ui.enabled && a->isEnabled() != *ui.enabled)
        a->setEnabled(*ui.enabled);
    if (ui.checked) {
        // Only a checkable action can show a mark, so this comes before setChecked. Nothing here
        // turns it off again.
        if (!a->isCheckable())
            a->setCheckable(true);
        // setChecked emits toggled and not triggered, so refreshing the mark does not run the
        // command.
        if (a->isChecked() != *ui.checked)
            a->setChecked(*ui.checked);
    }
    if (ui.text && a->text() != *ui.text)
        a->setText(*ui.text);
}

void QXCommandRegistry::UpdateAll()
{
    for (const auto& [id, e] : m_entries)
        Update(id);
}
