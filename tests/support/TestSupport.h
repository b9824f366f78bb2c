#pragma once
#include <filesystem>
#include <string>

namespace qxtest {

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);
// n bytes of (i * 7) % 251, the body of the test server's /large: a lost or
// repeated block shows.
std::string PatternedBytes(size_t n);
// A TrueType font of this machine (for a copy's web font), "" when none.
std::string SomeTrueTypeFont();

} // namespace qxtest
