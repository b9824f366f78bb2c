#pragma once
// Undoes a gzip or deflate Content-Encoding that a server applied although
// the client asked for none, so that the file saved is the one the address
// names. A body that does not start as the coding it is labelled with is
// passed on as it came (a server that labels plain bytes).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QXBodyDecoder {
public:
    enum class Coding { None, Gzip, Deflate };
    enum class Result { Ok, Damaged, Refused };
    // Output handed on per call; false refuses it (the transfer ends).
    using Sink = std::function<bool(const char* data, std::size_t n)>;

    // The coding of a Content-Encoding value: gzip (or x-gzip) and deflate,
    // as the only coding; None for identity, an empty value, a chain of
    // codings and names nobody defined (the body is then kept as it came).
    static Coding CodingOf(std::string_view contentEncoding);
    // A file whose name says it is compressed itself (".gz", ".tgz",
    // ".svgz", ".wrz") is kept as served: the coding is the file's own.
    static bool KeepsCodedBytes(std::string_view localPath);

    explicit QXBodyDecoder(Coding coding) : m_coding(coding) {}
    ~QXBodyDecoder();
    QXBodyDecoder(const QXBodyDecoder&) = delete;
    QXBodyDecoder& operator=(const QXBodyDecoder&) = delete;

    Result Feed(const char* data, std::size_t n, const Sink& sink);
    // Bytes handed to the sink so far.
    std::uint64_t Decoded() const { return m_decoded; }

private:
    // Between: a gzip member ended, another may follow; Trailing: what
    // follows the stream is ignored.
    enum class State { Deciding, Inflating, Between, Trailing, Passing };
    bool Start(int windowBits);
    Result Inflate(const char* data, std::size_t n, const Sink& sink);
    Result Decide(const Sink& sink);
    Result PassThrough(const char* data, std::size_t n, const Sink& sink);

    static constexpr std::size_t kRawProbeLimit = 1u << 20;

    Coding m_coding;
    State m_state = State::Deciding;
    z_stream m_z{};
    bool m_zOpen = false;
    bool m_gzip = false;         // a gzip stream: members may follow each other
    bool m_raw = false;          // a raw deflate stream, tried when no zlib header
    // The first bytes, until the coding is told; of a raw stream, every byte
    // until it gives output (plain bytes fail it, and then pass as they are).
    std::string m_head;
    // The first byte of what follows a gzip member, when it came alone.
    char m_pending = 0;
    bool m_hasPending = false;
    std::uint64_t m_decoded = 0;
    char m_out[16384];
};
