#pragma once
// Small helpers for the dialogs' forms: a labelled line edit with its
// control id as object name; the one-tab page with a "Close" button of the
// property dialogs.
#include <QString>

class QDialog;
class QFormLayout;
class QLineEdit;
class QWidget;

QLineEdit* QXAddFormEdit(QFormLayout* form, QWidget* parent, const QString& label, int ctlId,
                         bool readOnly);

// Lays out dlg as a tab control (id 1000) with one "General" page above a
// "Close" button that accepts; returns the page's form.
QFormLayout* QXMakeClosablePage(QDialog* dlg, QWidget** page);
