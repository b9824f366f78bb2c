#pragma once
// "Pro Options": pop-up windows of the integrated browser and its script
// error notices.
#include "dialogs/CQXOptPage.h"

class QCheckBox;
class QRadioButton;

class CQXOptPage6 : public CQXOptPage {
    Q_OBJECT
public:
    CQXOptPage6(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXOptionsForm& f) override;
    bool Store(QXOptionsForm& f) override;

private:
    QRadioButton *m_ignore, *m_sameDomain, *m_block;
    QCheckBox* m_scriptErrors;
};
