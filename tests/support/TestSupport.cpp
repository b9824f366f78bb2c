/*
 * Gives tests a scratch folder tied to an object's lifetime, whole-file binary reads and writes,
 * and predictable bytes to compare.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qxtest {

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so the string must be writable; afterwards it holds the
    // real name.
    std::string templ = (std::filesystem::temp_directory_path() / "qxtest-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& p) {
    // A file that cannot be opened reads as "", just like an empty one.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string SomeTrueTypeFont() {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it("/usr/share/fonts", ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().extension() == ".ttf" && it->is_regular_file(ec))
            return it->path().string();
    return {};
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string PatternedBytes(size_t n) {
    std::string b(n, '\0');
    // The pattern repeats every 251 bytes, so a 4096-byte shift moves it by 80 positions.
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 7) % 251);
    return b;
}

} // namespace qxtest
