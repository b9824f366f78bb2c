/*
 * Gives a pane its fixed identity and the fallback answers for routed commands: a derived pane
 * overrides both handlers and passes on ids it does not know.
 */
#include "panels/CQXPane.h"

#include <QLabel>

CQXPane::CQXPane(int id, const QString& caption, QWidget* parent)
    : QDockWidget(caption, parent), m_id(id)
{
    // QMainWindow matches docks by object name when it restores a layout, so ids must stay unique
    // and stable.
    setObjectName(QStringLiteral("pane_%1").arg(id));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
}

bool CQXPane::OnCommand(int)
{
    return false;
}

void CQXPane::OnUpdateCommand(QXCmdUI& ui)
{
    ui.Enable(false);
}

QWidget* CQXPane::MakePlaceholder(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setEnabled(false);   // drawn in the palette's disabled text colour
    label->setFocusPolicy(Qt::ClickFocus);
    return label;
}
