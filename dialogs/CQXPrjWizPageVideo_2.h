#pragma once
// Video road, second page: loads the given page out of sight, searches it
// for video streams and lets the user choose one. A page that never
// finishes loading is given up after the time-out.
#include "dialogs/CQXPrjWizPage.h"
#include "dialogs/QXVideoSearch.h"

#include <functional>

class QComboBox;
class QTimer;
class QXWebWindow;

class CQXPrjWizPageVideo_2 : public CQXPrjWizPage {
    Q_OBJECT
public:
    using WebWindowFactory = std::function<QXWebWindow*(QObject* parent)>;
    CQXPrjWizPageVideo_2(QXPrjWizModel& m, QWidget* parent, WebWindowFactory factory,
                         int timeoutMs = QXVideoSearch::kDefaultTimeoutMs);
    void Load() override;
    void Store() override;
    int Buttons() const override { return m_search.Buttons(); }

    const QXVideoSearch& Search() const { return m_search; }
    QXWebWindow* WebWindow() const { return m_web; }

private:
    void OnPageLoaded(const QString& html);
    void ShowTexts();

    WebWindowFactory m_factory;
    QXWebWindow* m_web = nullptr;
    QComboBox* m_combo = nullptr;
    QTimer* m_timeout = nullptr;
    QXVideoSearch m_search;
};
