/*
 * Builds the sorted list of languages with one entry preselected, and turns a picked index back
 * into the two language options. Fill must run before Choose, which reads the entries it made. An
 * entry with an empty file means English in both directions.
 */
#include "dialogs/QXLanguageChoice.h"

#include "platform/AppServices.h"
#include "platform/AsciiCase.h"

#include <QUrl>

#include <algorithm>

void QXLanguageChoice::Fill(const QXLanguageList& list, int useLanguageFile, const std::string& languageFile)
{
    m_entries.clear();
    // Stops at the shorter of the two lists, so a name without a file, or a file without a name,
    // is left out.
    for (std::size_t i = 0; i < list.names.size() && i < list.files.size(); ++i)
        m_entries.push_back({list.names[i], list.files[i]});
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return ToLowerAscii(a.name) < ToLowerAscii(b.name);
    });
    auto find = [this](auto matches) {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (matches(m_entries[i]))
                return static_cast<int>(i);
        return -1;
    };
    m_selected = -1;
    if (useLanguageFile && !languageFile.empty())
        m_selected = find([&](const Entry& e) { return !e.file.empty() && EqualsNoCase(e.file, languageFile); });
    // When no entry lacks a file, find gives -1 and max turns it into 0. An empty list therefore
    // also selects 0, an index Choose checks against the list before using it.
    if (m_selected < 0)
        m_selected = std::max(0, find([](const Entry& e) { return e.file.empty(); }));
}

void QXLanguageChoice::Choose(int index, int& useLanguageFile, std::string& languageFile) const
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_entries.size() && !m_entries[index].file.empty()) {
        useLanguageFile = 1;
        languageFile = m_entries[index].file;
    } else {
        useLanguageFile = 0;
        languageFile.clear();
    }
}

QString QXLanguageChoice::MoreLanguagesAddress()
{
    const QString text = QString::fromStdString(LoadUiString(65204)).trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.isValid() && !url.host().isEmpty() &&
                     (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    return web ? url.toString() : QString();
}
