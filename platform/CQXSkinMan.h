#pragma once
// The skin manager: the colour set with which panes, views and dialogs paint
// themselves, taken from a built-in visual theme or from a skin file.
//
// A skin file (".qsk") is a ZIP archive whose member "Skin.inf" is an INI
// text of colours, flags and sizes; its other members are bitmaps found by
// fixed names. Skin files are untrusted: members are read into memory with
// size limits, never written to disk, and a file that cannot be read leaves
// the defaults in force with the reason in LastError().
#include "platform/QXSkinColors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A skin file of a folder, as a list shows it.
struct QXSkinFileEntry {
    std::string shownName;   // file name up to its first '.', capitalised
    std::string fileName;    // with its extension, no folder
};

class CQXSkinMan {
public:
    static constexpr int kMemberCount = 25;
    static constexpr int kSkinInf = 0;
    static constexpr int kPreview = 1;
    static constexpr int kToolbarBkgrnd = 2;
    static constexpr int kRightPaneBkgrnd = 21;
    static constexpr int kPlotBkgrnd = 22;
    static constexpr int kDialogBkgrnd = 23;
    static constexpr int kDownloadInfoBkgrnd = 24;
    // Limits of what is read from a skin file.
    static constexpr std::uint64_t kMaxSkinInfBytes = 64u << 10;
    static constexpr std::uint64_t kMaxBitmapBytes = 16u << 20;

    CQXSkinMan();
    virtual ~CQXSkinMan() = default;

    // The system colours that later defaults take.
    void SetSystemColors(const QXSystemColors& colors) { m_system = colors; }
    const QXSystemColors& SystemColors() const { return m_system; }

    void SetDefaultColors();
    // Built-in colours of a visual theme (SkinType 1-6, SkinStyle). True.
    bool ApplyThemeColors(int type, int style);
    // The colours of a skin file. With use false the defaults (true); an
    // empty path, a missing or damaged file or one without "Skin.inf" gives
    // false with the defaults.
    bool LoadSkinFile(const std::string& path, bool use);
    // Reads the text of a "Skin.inf" over the current values. True.
    bool ReadSkinInf(std::string_view text);

    // The bytes of a member of the skin file at path (at most
    // kMaxBitmapBytes, "Skin.inf" at most kMaxSkinInfBytes). False for an
    // index without a member (the archive is not opened), a missing member
    // or a damaged one.
    static bool ExtractMember(const std::string& path, int index, std::string& bytes,
                              std::string* error = nullptr);
    // Member of the current skin file, or of path when given.
    bool ReadSkinMember(int index, std::string& bytes, const std::string& path = {}) const;

    // Member name of an index 0-24, else null.
    static const char* GetMemberName(int index);
    static QXColorRef TextToColor(std::string_view text);
    static std::string ColorToText(QXColorRef color);

    // The "*.qsk" files of a folder, sorted by shown name.
    static std::vector<QXSkinFileEntry> ListSkinFiles(const std::string& folder);

    const QXSkinColors& Colors() const { return m_colors; }
    // The values come from a skin file (the last LoadSkinFile read one).
    bool IsSkinFileInUse() const { return m_fromFile; }
    // Path of the current skin file (empty at first).
    const std::string& GetSkinFile() const { return m_skinFile; }
    const std::string& LastError() const { return m_error; }

private:
    QXSkinColors m_colors;
    QXSystemColors m_system;
    std::string m_skinFile;
    std::string m_error;
    bool m_fromFile = false;
};

// Each of red, green and blue is the sum of the two components halved.
QXColorRef BlendColors(QXColorRef a, QXColorRef b);
