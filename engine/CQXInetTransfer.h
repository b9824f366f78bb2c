#pragma once
// State of one libcurl transfer of CQXInet: the response headers, where the
// body goes, and the stop, abort, pacing and limit checks made while it
// arrives. Internal to engine/CQXInet*.cpp.
#include "engine/CQXInet.h"
#include "engine/LocalFileClaim.h"
#include "engine/QXBodyDecoder.h"

#include <curl/curl.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Logs a local file that could not be made (-9 with its folder, or the open
// failure's code); true when there was one.
bool LogLocalFileFailure(CQXInet& inet, bool folderFailed, int openError,
                         const std::string& localPath, QXInetDocument* doc);

struct CQXInet::Transfer {
    CQXInet* self = nullptr;
    CURL* handle = nullptr;  // the handle of the transfer running
    QXInetDocument* doc = nullptr;
    int worker = -1;

    // Response of the last header block: its lines as "name:value\n", the
    // value trimmed.
    int status = 0;
    std::string headerLines;
    bool headersDone = false;
    // Called once the final header block is complete (HTTP); false ends the
    // transfer before the body (intended, not an error).
    std::function<bool(Transfer&)> onHeaders;

    // Held: a page kept in *copy only, written once after its scan; past
    // copyLimit it goes on to the file like any other body.
    enum class Sink { Discard, File, Memory, Held };
    Sink sink = Sink::Discard;
    std::FILE* file = nullptr;
    // The stream's buffer while a large body is written (fewer, larger writes).
    std::unique_ptr<char[]> fileBuffer;
    bool fileBufferChosen = false;
    std::string localPath;
    std::string saveRoot;
    // The local path, held while the file is written (or the page held).
    LocalFileClaim claim;
    // Opens the file at the first body bytes when not yet open (FTP).
    std::function<bool(Transfer&)> openLocal;
    std::string* memory = nullptr;
    // A copy of what the file sink writes, dropped once past copyLimit.
    std::string* copy = nullptr;
    std::size_t copyLimit = 0;
    std::uint64_t received = 0;      // body bytes taken by the sink this transfer
    // A coding the server applied unasked, undone before the sink (see
    // QXBodyDecoder); wire counts the body's bytes as they came.
    QXBodyDecoder::Coding coding = QXBodyDecoder::Coding::None;
    std::unique_ptr<QXBodyDecoder> decoder;
    std::uint64_t wire = 0;
    std::uint64_t discarded = 0;
    std::uint64_t discardLimit = 1 << 20;

    // Checks while the body arrives.
    bool workerChecks = false;       // document's stop flag and worker's abort flag
    QXProgressSink* dialog = nullptr;
    bool pace = false;               // speed setting of the document
    std::uint64_t paceBytes = 0;
    std::function<void(size_t)> onProgress;  // the worker's row, per block
    // A body without a length is held to the largest-file limits.
    bool limitUnannounced = false;

    // Outcome.
    bool intentionalAbort = false;
    bool stopped = false;
    bool aborted = false;
    bool writeError = false;
    int writeErrno = 0;
    bool tooBig = false;
    int openError = 0;               // client code when the local file failed to open

    // Value of the last header of that name (any case); empty when none.
    std::string_view HeaderView(std::string_view name) const;
    std::string Header(std::string_view name) const { return std::string(HeaderView(name)); }
    bool HasAnnouncedLength() const;
    // Whether the body, saved under path, is decoded on its way.
    bool DecodesBodyFor(std::string_view path) const {
        return coding != QXBodyDecoder::Coding::None && !QXBodyDecoder::KeepsCodedBytes(path);
    }
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // A file left open here gives up the buffer that dies with this state.
    ~Transfer();
    // Closes the file and ends the claim; false when the close reported a
    // write error. A held page keeps its claim.
    bool CloseFile();
    // Gives the open file a large buffer when the body announced is large;
    // called before the first write to it.
    void ChooseFileBuffer();
    // Moves a held page that outgrew copyLimit to the file; false when the
    // file could not be opened or written.
    bool SpillHeld();
    // Runs the transfer on the handle with this state's callbacks, on the
    // session's multi (it keeps the connections between transfers); on the
    // easy interface when the session has none.
    CURLcode Perform(CURL* h, CURLM* multi);
};

// Maps a libcurl failure to the number logged for it.
int InetErrorFromCurl(CURLcode code);
// The client code of a failure to open or make a local file.
int LocalFileErrorFromErrno(int error);
// Opens a local file for the body, never through a symbolic link below
// root (NoFollowFiles); 0 or the client code of the failure.
int OpenLocalFile(const std::string& root, const std::string& path, bool append, std::FILE*& file);
// A regular file at path, reached without a symbolic link below root;
// missing (when given) tells whether nothing at all is there.
bool SavedFileExists(const std::string& root, const std::string& path, bool* missing = nullptr);
// Sets a file's modification time (seconds since 1970); false on failure.
bool SetFileTime(const std::string& path, std::int64_t t);
// Modification time of a file, -1 when it cannot be read.
std::int64_t GetFileTime(const std::string& path, std::uint64_t* length);
