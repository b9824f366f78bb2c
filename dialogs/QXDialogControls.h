#pragma once
// Controls of the settings pages and wizard pages, each named after its
// control id ("ctl_<id>").
#include <QIcon>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CQXButList;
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

// A whole number from an edit; false (error set, focus on the edit) when
// the text is none.
bool QXReadWholeNumber(QLineEdit* edit, int& out, std::string& error);
// A settings dialog's page list: one button per page (caption, icon theme
// name) in the skin's navigation colours, as wide as the widest caption;
// choosing a button calls show with the page's index.
void QXBuildNavList(CQXButList* nav, const std::vector<std::pair<QString, QIcon>>& pages,
                    std::function<void(int)> show);
