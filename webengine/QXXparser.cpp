#include "webengine/QXXparser.h"

#include "webengine/QXDomScripts.h"
#include "webengine/QXParserPage.h"
#include "model/FormEncoding.h"
#include "model/CQXDoc.h"
#include "platform/AsciiCase.h"
#include "model/FileTypes.h"
#include "offline/OfflineRewriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>

QXXparser::QXXparser(QXParserPage* page, int scriptTimeoutMs) : m_page(page), m_scriptTimeoutMs(scriptTimeoutMs) {}

bool QXXparser::Stopping(CQXDoc* doc) const { return doc && doc->IsStopping(); }

int QXXparser::GetInternetScheme(const std::string& link)
{
    const size_t colon = link.find(':');
    if (colon == std::string::npos || colon == 0)
        return -1;
    std::string scheme = link.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return -1;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    static const std::pair<const char*, int> kSchemes[] = {
        {"ftp", 1}, {"http", 3}, {"https", 4}, {"file", 5}, {"javascript", 9}, {"vbscript", 10}};
    for (const auto& [name, number] : kSchemes)
        if (scheme == name)
            return number;
    return 0;
}

bool QXXparser::Parse(const std::string& pageUrl, const std::string& savedFile, std::string& base,
                      CQXDocNode* node, CQXDoc* doc)
{
    if (!m_page || !doc)
        return false;
    m_doc = doc;
    const auto stop = [doc] { return doc->IsStopping(); };
    const QVariant result = m_page->RunScript(QXWalkScript(doc->GetAnalyzeJavaScript() != 0,
                                                           doc->GetProcessDhtmlEvents() != 0,
                                                           doc->GetSubmitLoginForms() != 0),
                                              m_scriptTimeoutMs, stop);
    const QJsonObject walk = QJsonDocument::fromJson(result.toString().toUtf8()).object();
    if (walk.isEmpty())
        return false;
    const bool convert = doc->GetConvertDuringDownload() != 0;
    const bool replaceScripted = doc->GetReplaceScriptedLinks() != 0;
    std::vector<Write> writes;
    std::vector<std::string> scripts;
    for (const QJsonValue& t : walk.value(QLatin1String("scripts")).toArray())
        scripts.push_back(t.toString().toStdString());
    const QJsonArray items = walk.value(QLatin1String("items")).toArray();
    int tagIndex = 0;
    for (qsizetype n = 0; n < items.size(); ++n) {
        if (Stopping(doc))
            break;
        if (n % 50 == 0)
            doc->ThrottleBySpeed();
        const QJsonObject item = items[n].toObject();
        const QString kind = item.value(QLatin1String("k")).toString();
        tagIndex = kind.isEmpty() ? 0 : GetTagIndex(kind.toStdString());
        const std::string value = item.value(QLatin1String("v")).toString().toStdString();
        std::string captured = item.value(QLatin1String("c")).toString().toStdString();
        const int element = item.value(QLatin1String("i")).toInt();
        QXLinkList batch;
        for (const QJsonValue& l : item.value(QLatin1String("l")).toArray())
            batch.push_back(l.toString().toStdString());
        if (!captured.empty()) {
            std::string target = item.value(QLatin1String("t")).toString().toStdString();
            if (target.empty())
                target = FindScriptTarget(item.value(QLatin1String("s")).toString().toStdString(), scripts);
            const std::string resolved = m_resolve ? m_resolve(captured) : std::string();
            if (!resolved.empty() && resolved != captured) {
                std::replace(batch.begin(), batch.end(), captured, resolved);
                captured = resolved;
            }
            if (convert)
                writes.push_back({element, QString::fromStdString(doc->MakeRelativeLink(captured, base)),
                                  QString::fromStdString(target)});
            else if (replaceScripted)
                writes.push_back({element, QString::fromStdString(captured), QString::fromStdString(target)});
        } else if (convert && !value.empty() && kind != QLatin1String("FORM") && kind != QLatin1String("SELECT")) {
            const int s = GetInternetScheme(value);
            if (s == 1 || s == 3 || s == 4 || s == 5 ||
                (s == -1 && GetUrlTypeGroupIn(&doc->GetSettings(), value, false, nullptr) != 0))
                writes.push_back({element, QString::fromStdString(doc->MakeRelativeLink(value, base)), {}});
        }
        AddFoundLinks(batch, base, tagIndex, node, doc, false, nullptr);
    }
    // What the page tried to open by itself: redirects while loading,
    // windows opened, navigations the walk did not see start.
    QXLinkList late;
    for (const QJsonValue& l : walk.value(QLatin1String("late")).toArray())
        late.push_back(l.toString().toStdString());
    for (const QString& l : m_page->TakeLateLinks())
        late.push_back(l.toStdString());
    if (!late.empty())
        AddFoundLinks(late, base, QX_TAG_A, node, doc, false, nullptr);
    SetPageTitle(node, walk.value(QLatin1String("title")).toString().toStdString());
    if (!writes.empty())
        SavePage(savedFile, writes);
    // The login goes last: its next page replaces the walked document.
    QXLinkList reached;
    if (SubmitLogin(walk.value(QLatin1String("login")).toInt(-1),
                    walk.value(QLatin1String("loginAction")).toString().toStdString(), reached) &&
        !reached.empty())
        AddFoundLinks(reached, base, tagIndex, node, doc, false, nullptr);
    (void)pageUrl;
    return true;
}

bool QXXparser::SubmitLogin(int index, const std::string& action, QXLinkList& batch)
{
    // The project's login goes only to the origins of its start addresses.
    if (index < 0 || !m_doc || !IsLoginHostAllowed(m_doc, action))
        return false;
    const QJsonArray arguments{index, QString::fromStdString(m_doc->GetUserId()),
                               QString::fromStdString(m_doc->GetPassword())};
    const auto stop = [this] { return Stopping(m_doc); };
    m_page->ExpectNavigation();
    const QVariant submitted = m_page->RunScript(
        QXSubmitLoginScript(QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact))),
        m_scriptTimeoutMs, stop);
    if (!submitted.toBool()) {
        m_page->EndNavigation();
        return false;
    }
    m_page->WaitForPage(m_loginTimeoutMs, stop);
    m_page->EndNavigation();
    const std::string reached = m_page->CurrentUrl().toStdString();
    const int scheme = GetInternetScheme(reached);
    if (scheme == 3 || scheme == 4)
        AddUniqueLink(batch, reached);
    return true;
}

bool QXXparser::AddUniqueLink(QXLinkList& batch, const std::string& address)
{
    for (const std::string& l : batch)
        if (EqualsNoCase(l, address))
            return false;
    batch.push_back(address);
    return true;
}

std::string QXXparser::GetCallName(const std::string& text, size_t position)
{
    position = std::min(position, text.size());
    size_t start = position;
    while (start > 0 && text[start - 1] != '\r' && text[start - 1] != '\n' && text[start - 1] != ' ' &&
           text[start - 1] != '\t')
        --start;
    return text.substr(start, position - start);
}

std::string QXXparser::FindFunctionBody(const std::string& text, const std::string& name)
{
    if (name.empty())
        return {};
    const size_t at = text.find(name);
    if (at == std::string::npos)
        return {};
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t open = at + name.size();
    while (open < text.size() && blank(text[open]))
        ++open;
    if (open >= text.size() || text[open] != '(')
        return {};
    size_t before = at;
    while (before > 0 && blank(text[before - 1]))
        --before;
    if (!EqualsNoCase(GetCallName(text, before), "function"))
        return {};
    const size_t close = text.find(')', open);
    const size_t brace = close == std::string::npos ? close : text.find('{', close);
    if (brace == std::string::npos)
        return {};
    int depth = 1;
    for (size_t p = brace + 1; p < text.size(); ++p) {
        if (text[p] == '{')
            ++depth;
        else if (text[p] == '}' && --depth == 0)
            return text.substr(brace + 1, p - brace - 1);
    }
    return {};
}

std::string QXXparser::FindScriptTarget(const std::string& script, const std::vector<std::string>& scriptTexts)
{
    const size_t paren = script.find('(');
    if (paren == std::string::npos)
        return {};
    const std::string name = GetCallName(script, paren);
    for (const std::string& text : scriptTexts) {
        const std::string body = FindFunctionBody(text, name);
        if (!body.empty() && body.find("parent.location") != std::string::npos)
            return "_parent";
    }
    return {};
}

bool QXXparser::SavePage(const std::string& savedFile, const std::vector<Write>& writes)
{
    QJsonArray list;
    for (const Write& w : writes)
        list.append(QJsonArray{w.element, w.value, w.target});
    const QVariant result = m_page->RunScript(
        QXApplyScript(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))), m_scriptTimeoutMs,
        [this] { return Stopping(m_doc); });
    const QJsonObject page = QJsonDocument::fromJson(result.toString().toUtf8()).object();
    if (page.isEmpty())
        return false;
    const QString html = page.value(QLatin1String("html")).toString();
    // The file keeps the character set the page declared.
    QStringEncoder encoder(page.value(QLatin1String("charset")).toString().toLatin1().constData());
    QByteArray bytes = encoder.isValid() ? QByteArray(encoder.encode(html)) : html.toUtf8();
    if (encoder.hasError())
        bytes = html.toUtf8();
    return ReplaceFileAtomically(savedFile, [&](std::FILE* out) {
        return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out) ==
               static_cast<size_t>(bytes.size());
    });
}

std::string QXXparser::EvalScript(const std::string& expression)
{
    if (!m_page)
        return {};
    const QVariant v = m_page->RunScript(QString::fromStdString(expression), m_scriptTimeoutMs,
                                         [this] { return Stopping(m_doc); });
    return v.typeId() == QMetaType::QString ? v.toString().toStdString() : std::string();
}
