/*
 * Gives a regular file's bytes as one view: Open chooses between a copy in read_ and a mapping in
 * data_, and Bytes serves whichever was filled. QxReadToEnd makes the copy, and is also the
 * fallback when mmap fails.
 */
#include "platform/QXMappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool QxReadToEnd(int fd, std::string& text)
{
    struct stat st {};
    // The extra byte leaves room for the read that returns 0: a 100-byte file gets 101, so its end
    // is found without growing the buffer. Without a usable size the start is 4096.
    text.assign(::fstat(fd, &st) == 0 && st.st_size > 0 ? std::size_t(st.st_size) + 1 : 4096, '\0');
    std::size_t have = 0;
    for (;;) {
        if (have == text.size())
            text.resize(text.size() * 2 + 4096);
        const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            text.clear();
            return false;
        }
        if (got == 0)
            break;
        have += std::size_t(got);
    }
    text.resize(have);
    return true;
}

namespace {
constexpr off_t kReadBelow = 512 * 1024;
}

bool QXMappedFile::Open(const std::string& path)
{
    // O_NONBLOCK: a FIFO or device by that name cannot hold the open up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0 && st.st_size < kReadBelow) {
        ok = QxReadToEnd(fd, read_);
    } else if (ok && st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            // The mapping outlives the descriptor closed below. data_ stays null after a copy, so
            // the destructor unmaps nothing then.
            data_ = p;
            size_ = static_cast<std::size_t>(st.st_size);
            ::madvise(data_, size_, MADV_SEQUENTIAL);
        } else {
            ok = QxReadToEnd(fd, read_);
        }
    }
    ::close(fd);
    return ok;
}

QXMappedFile::~QXMappedFile()
{
    if (data_)
        ::munmap(data_, size_);
}
