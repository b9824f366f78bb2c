#pragma once
// The logic of the language dialog without widgets: the entries offered
// (the language files found and "English", sorted by name), the one to
// select for the present options, and the options a choice gives.
#include "platform/LanguageFiles.h"

#include <QString>

#include <string>
#include <vector>

class QXLanguageChoice {
public:
    struct Entry {
        std::string name;
        std::string file;   // empty for English
    };

    // The entry named by the options is selected, else "English".
    void Fill(const QXLanguageList& list, int useLanguageFile, const std::string& languageFile);
    const std::vector<Entry>& Entries() const { return m_entries; }
    int Selected() const { return m_selected; }
    // The options for entry index (English or no entry: the file is off).
    void Choose(int index, int& useLanguageFile, std::string& languageFile) const;

    // The address of the page about more languages (string 65204), empty
    // unless it is an http(s) address with a host: a language file may
    // replace it.
    static QString MoreLanguagesAddress();

private:
    std::vector<Entry> m_entries;
    int m_selected = 0;
};
