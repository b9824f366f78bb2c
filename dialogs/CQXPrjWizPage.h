#pragma once
// One page of the new-project wizard: its caption, its controls, and the
// exchange of their values with the wizard's data (Load: data to controls,
// on every activation; Store: controls to data, before every move).
#include "dialogs/QXPrjWizModel.h"

#include <QWidget>

class QVBoxLayout;

class CQXPrjWizPage : public QWidget {
    Q_OBJECT
public:
    CQXPrjWizPage(int index, int dialogId, const QString& caption, QXPrjWizModel& model,
                  QWidget* parent);
    int Index() const { return m_index; }
    QString Caption() const { return m_caption; }
    virtual void Load() {}
    virtual void Store() {}
    // The buttons this page wants after a move onto it.
    virtual int Buttons() const { return QXPrjWizModel::ButtonsOf(m_index); }

signals:
    // The page's own buttons changed (an address typed or imported).
    void ButtonsChanged();

protected:
    QVBoxLayout* Body() const { return m_body; }
    QXProjectSettings& S() const { return *m_model.settings; }
    QXPrjWizModel& m_model;

private:
    int m_index;
    QString m_caption;
    QVBoxLayout* m_body;
};
