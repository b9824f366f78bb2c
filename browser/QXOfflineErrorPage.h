#pragma once
// The offline error page of the Browser view: what a node of the contents
// tree is, why it has no saved file, what to do about it, and a link to its
// address online. Texts come from the UI strings; the address is escaped.
#include <QString>

class CQXDocNode;

class QXOfflineErrorPage {
public:
    enum Bits {
        HasLink = 1, Downloaded = 2, Failed = 4, OtherSite = 8, UrlFilter = 16, FileFilter = 32,
        TooLarge = 64, TooSmall = 128, Preview = 256, OutsideFolder = 512, TooDeep = 1024,
        Downloading = 2048, NoNode = 4096, NotYet = 8192
    };
    // The bits for a node in the given state (node null: NoNode); reason
    // receives the error code or the level that the advice shows.
    static int NodeBits(const CQXDocNode* node, bool hasLink, int* reason);
    static int StateBits(int status, int filterReason);
    // The whole page.
    static QString Build(int bits, const QString& link, int reason);
    // Marker texts 1..10 of the page, as the bits choose them.
    static QString MarkerText(int marker, int bits, const QString& link, int reason);
};
