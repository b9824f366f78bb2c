/*
 * Builds the shared part of a page: the model reference and an empty layout that derived
 * constructors fill.
 */
#include "dialogs/CQXPrjWizPage.h"

#include <QVBoxLayout>

CQXPrjWizPage::CQXPrjWizPage(int index, int dialogId, const QString& caption,
                             QXPrjWizModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_index(index), m_caption(caption)
{
    setObjectName(QStringLiteral("dlg_%1").arg(dialogId));
    m_body = new QVBoxLayout(this);
}
