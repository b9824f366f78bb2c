/*
 * Gives CQXPrjWiz a factory that builds the two video pages by index and returns null for any
 * other index. The information page receives a callback for its browser window, so the engine is
 * looked up when that callback runs, not at installation.
 */
#include "app/QXWizardVideoPages.h"

#include "browser/QXWebEngine.h"
#include "dialogs/CQXPrjWiz.h"
#include "dialogs/CQXPrjWizPageVideo_1.h"
#include "dialogs/CQXPrjWizPageVideo_2.h"

void InstallWizardVideoPages(int timeoutMs)
{
    // Zero or a negative value selects the default; the lambda copies the result.
    const int timeout = timeoutMs > 0 ? timeoutMs : QXVideoSearch::kDefaultTimeoutMs;
    CQXPrjWiz::SetVideoPageFactory([timeout](int index, QXPrjWizModel& m, QWidget* parent) -> CQXPrjWizPage* {
        if (index == QXPrjWizModel::VideoAddress)
            return new CQXPrjWizPageVideo_1(m, parent);
        if (index == QXPrjWizModel::VideoInfo)
            return new CQXPrjWizPageVideo_2(
                m, parent,
                [](QObject* owner) -> QXWebWindow* {
                    QXWebEngine* engine = QXWebEngine::Instance();
                    return engine ? engine->CreateWebWindow(owner) : nullptr;
                },
                timeout);
        return nullptr;
    });
}

void RemoveWizardVideoPages() { CQXPrjWiz::SetVideoPageFactory(nullptr); }
