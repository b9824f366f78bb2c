#pragma once
// Video road, first page: the address of a page that plays the video.
#include "dialogs/CQXPrjWizPage.h"

class QLineEdit;
class QLabel;

class CQXPrjWizPageVideo_1 : public CQXPrjWizPage {
    Q_OBJECT
public:
    CQXPrjWizPageVideo_1(QXPrjWizModel& m, QWidget* parent);
    void Load() override;
    void Store() override;
    int Buttons() const override;

private:
    void ShowTexts();

    QLineEdit* m_url = nullptr;
};
