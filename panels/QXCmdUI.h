#pragma once
// The state an update rule gives a command (enabled, checked, text).
#include <QString>

#include <optional>

// What an update rule decided; unset fields are left unchanged.
struct QXCmdUI {
    int id = 0;
    std::optional<bool> enabled;
    std::optional<bool> checked;
    std::optional<QString> text;
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on) { checked = on; }
    void SetText(const QString& t) { text = t; }
};
