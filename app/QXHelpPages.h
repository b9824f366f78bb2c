#pragma once
// The help pages: HTML pages of our own shipped in the program's resources,
// written into the folder "_QXhelp" of the application data folder and opened
// in the browser at the page of a topic.
#include <QString>

#include <string>

class QWidget;

class QXHelpPages {
public:
    static constexpr int kKindTopic = 1;
    static constexpr int kKindContents = 11;

    // The page (with its anchor) of a topic id; null when the table has none.
    static const char* TopicPage(int topicId);
    // The help contents page: "_QXhelp/index.htm" below the application data folder.
    static std::string GetHelpFilePath(const std::string& appDataDir);
    // Writes every help page below the folder of GetHelpFilePath, their
    // titles, headings and links in the language in use. False when the
    // index page could not be written.
    static bool WriteHelpPages(const std::string& appDataDir);
    // A page with the texts of its titles, headings and links in the language
    // in use (English where the language has none).
    static QString LocalizeHelpPage(const QString& html);
    // The address to open for a topic and kind: the contents for kind 11,
    // the topic's page for kind 1 when the table has it, else the contents.
    static std::string TopicAddress(const std::string& helpFile, int topicId, int kind);
    // Writes the pages, opens the address in the browser; a missing help
    // file gives string 65446 with its path. False when it is missing.
    // False, with a message box, also when no browser could be started.
    static bool ShowHelpTopic(int topicId, int kind, QWidget* parent = nullptr);
    // The message box that says no browser could show the help file.
    static void ReportNoBrowser(const std::string& helpFile, QWidget* parent);
};
