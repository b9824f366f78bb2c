#pragma once
// Controls of the settings pages and wizard pages, each named after its
// control id ("ctl_<id>").
#include <QString>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

QCheckBox* QXCheck(QWidget* parent, int id, const QString& text);
QRadioButton* QXRadio(QWidget* parent, int id, const QString& text);
QLineEdit* QXEdit(QWidget* parent, int id);
QPushButton* QXButton(QWidget* parent, int id, const QString& text);
// A word-wrapped text; bold for a heading.
QLabel* QXText(QWidget* parent, int id, const QString& text, bool heading = false);

// A whole number from an edit; false (error set, focus on the edit) when
// the text is none.
bool QXReadWholeNumber(QLineEdit* edit, int& out, std::string& error);
// A settings dialog's page list, just wide enough for its longest name
// beside its icon.
void QXFitNavList(QListWidget* nav);
