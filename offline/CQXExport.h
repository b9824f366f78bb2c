#pragma once
// The exporter of the file-writing exports: MHT web archive, CHM help file
// (sources for chmcmd, then the compiler), CSV list and sitemap. Each writes
// to a temporary file beside its target and renames it into place when the
// walk completed, so a failed or stopped export leaves no partial file and
// an earlier export in place.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

class CQXDoc;
class CQXDocNode;
class QXExportProgress;
class QXFileReadAhead;

class CQXExport {
public:
    virtual ~CQXExport();

    int ExportMht(const std::string& path, CQXDoc* doc, int total, QXExportProgress* progress);
    int ExportCsv(const std::string& path, CQXDoc* doc, int total, char delimiter, int columnMask,
                  QXExportProgress* progress);
    int ExportSitemap(const std::string& path, CQXDoc* doc, int total, QXExportProgress* progress);
    // Writes the contents and project files beside the project file,
    // compiles them into chmPath and deletes them. A missing compiler, one
    // that fails or one stopped is a failure.
    int ExportChm(const std::string& chmPath, CQXDoc* doc, int total, QXExportProgress* progress);

    static std::string GetContentType(int group, std::string_view localPath);
    static std::string QuoteCsvField(std::string_view value, char delimiter);
    static std::string EscapeXml(std::string_view text);
    static std::string EscapeHtml(std::string_view text);
    // "Sun, 5 Mar 2023 9:05:03 0100" for that moment in the local zone.
    static std::string MhtDateText(std::time_t when);
    static std::string MakeMhtBoundary();
    static std::string GetFileDateText(const std::string& path, const char* format);
    // Where the sources of the CHM go: the project path with "hhc" / "hhp".
    static std::string SourcePathOf(const std::string& projectPath, const char* ext);

    // The project whose tree the source writers walk, and the folder their
    // paths are relative to.
    void Attach(CQXDoc* doc, const std::string& baseFolder) {
        m_doc = doc;
        m_baseFolder = baseFolder;
    }
    // Sources of a CHM (steps in between); 1 on success.
    int WriteHhcFile(const std::string& hhcPath);
    int WriteHhpFile(const std::string& hhpPath, const std::string& hhcPath, const std::string& chmPath);

private:
    bool OpenOutput(const std::string& path);
    bool Write(std::string_view text);
    // Renames the temporary file into place; false on any write error.
    bool CommitOutput();
    void AbandonOutput();
    // The next part read ahead; one too large for that is read here.
    bool WriteNextMhtPart(QXFileReadAhead& ahead);
    bool WriteMhtPart(CQXDocNode* node, int index);
    std::string MhtPartHead(const CQXDocNode* node, const std::string& local) const;
    std::string CsvRow(CQXDocNode* node) const;
    std::string CsvHeader() const;
    std::string RelativeToBase(const std::string& localPath) const;

    CQXDoc* m_doc = nullptr;
    QXExportProgress* m_progress = nullptr;
    int m_total = 0;
    std::FILE* m_out = nullptr;
    std::string m_outPath, m_tempPath;
    bool m_writeFailed = false;
    std::string m_boundary;
    char m_delimiter = ',';
    int m_columnMask = 1;
    std::string m_baseFolder;
    // Kept from file to file: a large part is read and encoded in pieces.
    std::vector<std::uint8_t> m_readBuffer;
    std::string m_textBuffer;
};
