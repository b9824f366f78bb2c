#pragma once
// The window's texts written in code, translated through the string ids of
// the built-in table (platform/UiWindowTexts.cpp): tr() asks the language
// file as it runs, and Translate puts the language's texts on widgets that
// exist already, or their English texts back when the language has none.
// A text the id-based menus or dialogs translated is left to them.
#include <QString>
#include <QTranslator>

class QWidget;

class QXTextTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // The language's text of an English text; empty when it has none or
    // no language is in use.
    static QString Lookup(const QString& english);
    // root, its children and their actions.
    static void Translate(QWidget* root);
};
