#pragma once
// Shared steps of the extractor's entry points (defined with the dispatch).
#include <string>

class CQXDoc;
class CQXDocNode;

// The base of a file's relative links: its page's folder, or with
// parentBase the folder of the page that linked to it.
std::string QXEntryBaseOf(const std::string& pageUrl, CQXDocNode* node, bool parentBase);
// "Analyzing..." in the Download Info view.
void QXSendAnalyzing(CQXDoc* doc, const std::string& pageUrl, CQXDocNode* node, int row);
// The project converts links while downloading.
bool QXRewriteWhileDownloading(CQXDoc* doc);
