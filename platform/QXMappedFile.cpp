#include "platform/QXMappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool QXMappedFile::Open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ok = p != MAP_FAILED;
        if (ok) {
            data_ = p;
            size_ = static_cast<std::size_t>(st.st_size);
            ::madvise(data_, size_, MADV_SEQUENTIAL);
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
