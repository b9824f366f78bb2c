#include "panels/CQXContentsPanel.h"

CQXContentsPanel::CQXContentsPanel(QWidget* parent)
    : CQXPane(kId, tr("Contents"), parent)
{
    setWidget(MakePlaceholder(tr("Contents tree"), this));
}
