#pragma once
// The Contents pane (control id 34011). The contents tree comes later; until
// then the pane shows its name and disables the tree commands.
#include "panels/CQXPane.h"

class CQXContentsPanel : public CQXPane {
    Q_OBJECT
public:
    static constexpr int kId = 34011;
    explicit CQXContentsPanel(QWidget* parent);
};
