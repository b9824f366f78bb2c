#pragma once
// The Help button and F1 of the program's dialogs: both open the dialog's
// help topic through the handler the main window installs.
#include <functional>

class QDialog;
class QDialogButtonBox;
class QWidget;

class QXDialogHelp {
public:
    using Handler = std::function<void(int topic, QWidget* parent)>;
    using TopicOf = std::function<int()>;

    static void SetHandler(Handler handler);
    // Opens the topic; false when no handler is installed.
    static bool Show(int topic, QWidget* parent);
    // Wires the box's Help button (when it has one) and F1 of the dialog to
    // the topic that topicOf names at the time of the request.
    static void Attach(QDialog* dialog, QDialogButtonBox* box, TopicOf topicOf);
    static void Attach(QDialog* dialog, QDialogButtonBox* box, int topic);
};
