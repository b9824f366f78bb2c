#pragma once
// A whole file mapped read-only: its bytes as a view, without a copy in the
// program's own memory (the kernel reads them in as they are touched and
// may drop them again). For files that no one truncates while they are
// mapped, such as a page this program has just saved: a file cut short
// under a mapping faults on the lost bytes. Where the file system cannot
// map the file, it is read into memory instead; so is a small file, for
// which a copy costs less than the mapping (an unmapping interrupts every
// core that runs a thread of the program).
#include <cstddef>
#include <string>
#include <string_view>

// Reads an open file from its position to its end into text (sized by the
// file first; a file that grows meanwhile is read to its end).
bool QxReadToEnd(int fd, std::string& text);

class QXMappedFile {
public:
    // False when the file cannot be opened or read; an empty file gives an
    // empty view.
    bool Open(const std::string& path);
    std::string_view Bytes() const {
        return data_ ? std::string_view(static_cast<const char*>(data_), size_) : std::string_view(read_);
    }

    QXMappedFile() = default;
    QXMappedFile(const QXMappedFile&) = delete;
    QXMappedFile& operator=(const QXMappedFile&) = delete;
    ~QXMappedFile();

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::string read_;
};
