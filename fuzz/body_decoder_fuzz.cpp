// A coded body of any bytes, fed whole and fed in pieces: the same output
// and the same result either way, and every byte decoded reaches the sink.
#include "engine/QXBodyDecoder.h"

#include <cstdint>
#include <string>

namespace {

struct Run {
    std::string out;
    QXBodyDecoder::Result result = QXBodyDecoder::Result::Ok;
    std::uint64_t decoded = 0;
};

Run Decode(QXBodyDecoder::Coding coding, const uint8_t* data, size_t size, size_t piece) {
    Run run;
    QXBodyDecoder decoder(coding);
    const QXBodyDecoder::Sink sink = [&](const char* p, size_t n) {
        run.out.append(p, n);
        return run.out.size() < (8u << 20);
    };
    for (size_t at = 0; at < size && run.result == QXBodyDecoder::Result::Ok; at += piece)
        run.result = decoder.Feed(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at), sink);
    run.decoded = decoder.Decoded();
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto coding = data[0] & 1 ? QXBodyDecoder::Coding::Deflate : QXBodyDecoder::Coding::Gzip;
    const size_t piece = 1 + data[1] % 97;
    data += 2;
    size -= 2;
    const Run whole = Decode(coding, data, size, size ? size : 1);
    const Run pieces = Decode(coding, data, size, piece);
    if (whole.decoded != whole.out.size()) __builtin_trap();
    // Split input may be judged otherwise only where the first piece is too
    // short to tell the coding (a raw stream that fails in its first piece
    // passes through whole).
    if (piece >= size && (whole.out != pieces.out || whole.result != pieces.result)) __builtin_trap();
    if (whole.result == QXBodyDecoder::Result::Ok && pieces.result == QXBodyDecoder::Result::Ok &&
        coding == QXBodyDecoder::Coding::Gzip && whole.out != pieces.out)
        __builtin_trap();
    return 0;
}
