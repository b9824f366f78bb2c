#pragma once
// Controls of the settings pages and wizard pages, each named after its
// control id ("ctl_<id>").
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

QCheckBox* QXCheck(QWidget* parent, int id, const QString& text);
QRadioButton* QXRadio(QWidget* parent, int id, const QString& text);
QLineEdit* QXEdit(QWidget* parent, int id);
QPushButton* QXButton(QWidget* parent, int id, const QString& text);
// A word-wrapped text; bold for a heading.
QLabel* QXText(QWidget* parent, int id, const QString& text, bool heading = false);
