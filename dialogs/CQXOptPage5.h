#pragma once
// "Skins": the skin files found and the built-in "Classic", with a preview
// of the chosen entry. A skin file chosen here replaces the visual theme.
#include "dialogs/CQXOptPage.h"

class CQXLogoBmp;
class QListWidget;

class CQXOptPage5 : public CQXOptPage {
    Q_OBJECT
public:
    CQXOptPage5(const QXOptionsServices* services, QWidget* parent);
    void Load(const QXOptionsForm& f) override;
    bool Store(QXOptionsForm& f) override;
    QListWidget* List() const { return m_list; }
    CQXLogoBmp* Preview() const { return m_preview; }

private:
    void ShowPreview(int row);

    QListWidget* m_list;
    CQXLogoBmp* m_preview;
    QXFileChoice m_choice;
    int m_loadedRow = -1;
};
