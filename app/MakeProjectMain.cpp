// quarrydex-mkproject: writes a new project file with the document's own
// save code.
//   quarrydex-mkproject [--report] [--convert-after] [--no-convert] [--dom-parser] [--connections N] OUT.qxp START_URL DOWNLOAD_FOLDER [TITLE]
// --report writes the download report; --convert-after converts the links
// after the download instead of while downloading; --no-convert leaves the
// saved pages' links as the server wrote them; --connections sets the
// number of connections (1..100); --dom-parser reads pages through the
// document model (the browser engine).
#include "model/CQXDoc.h"
#include "platform/AppServices.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    bool report = false, convertAfter = false, noConvert = false, domParser = false;
    int connections = 0;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--connections" && i + 1 < argc) {
            connections = std::atoi(argv[++i]);
            if (connections < 1 || connections > 100) {
                std::fprintf(stderr, "%s: --connections takes 1 to 100\n", argv[0]);
                return 1;
            }
        } else if (a == "--report")
            report = true;
        else if (a == "--convert-after")
            convertAfter = true;
        else if (a == "--no-convert")
            noConvert = true;
        else if (a == "--dom-parser")
            domParser = true;
        else
            args.push_back(a);
    }
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr,
                     "usage: %s [--report] [--convert-after] [--no-convert] [--dom-parser] [--connections N] OUT.qxp START_URL DOWNLOAD_FOLDER [TITLE]\n",
                     argv[0]);
        return 1;
    }
    std::string out = args[0], url = args[1], folder = args[2];
    if (url.find("://") == std::string::npos || folder.empty() || folder[0] != '/') {
        std::fprintf(stderr, "%s: the start URL needs a scheme and the folder must be absolute\n",
                     argv[0]);
        return 1;
    }
    if (folder.back() != '/')
        folder += '/';
    CQXDoc doc;
    doc.OnNewDocument();
    QXProjectSettings& s = doc.GetSettings();
    s.startUrls[0] = url;
    s.startUrlCount = 1;
    s.downloadFolder = folder;
    s.title = args.size() == 4 ? args[3] : "Sample";
    if (report)
        s.report = 1;
    if (convertAfter)
        s.convertWhileDownloading = 0;
    if (noConvert)
        s.linkConversion = 0;
    if (domParser)
        s.professionalParser = 1;
    if (connections)
        s.connections = connections;
    doc.EnsureRootNode();
    if (!doc.SaveProjectFile(out)) {
        std::fprintf(stderr, "%s: cannot write '%s'\n", argv[0], out.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
