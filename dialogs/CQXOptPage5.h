#pragma once
// The skin choice: the skin files found and the built-in "Classic". The
// dialog does not show this page (the Theme page chooses the look); it is
// kept complete for a window that offers skin files.
#include "dialogs/CQXOptPage.h"

class QListWidget;

class CQXOptPage5 : public CQXOptPage {
    Q_OBJECT
public:
    CQXOptPage5(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXOptionsForm& f) override;
    bool Store(QXOptionsForm& f) override;
    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list;
    QXFileChoice m_choice;
};
