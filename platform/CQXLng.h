#pragma once
// Reader of a language file (".qlg"): translated menu items, dialog
// captions and control texts, the string table and a dialog font override.
// The file is untrusted: it is read whole (at most kMaxFileSize bytes) and
// every record, text and chain is checked before a lookup uses it. Texts
// come back as UTF-8, converted from the file's 8-bit code page.
// Lookups may run on any thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// 44 bytes in the file. A field at its keep value leaves that part of a font.
struct QXLngFontRecord {
    std::int32_t height = 0;
    std::int32_t weight = 0;
    std::uint8_t charSet = 1;          // DEFAULT_CHARSET: keep
    std::uint8_t pitchAndFamily = 0;
    std::string faceName;              // at most 33 bytes in the file
    bool operator==(const QXLngFontRecord&) const = default;
};

// The fields of the 256-byte header that the program carries.
struct QXLngFileHeader {
    std::string title = "Quarrydex Language File v1.0";
    std::string languageName = "English";
    std::int32_t value64 = 0;
    QXLngFontRecord fonts[3];
    std::int32_t sectionOffsets[4] = {0, 0, 0, 0};
};

// The parts of a font a record can change.
struct QXLogFont {
    int height = 0;
    int weight = 0;
    std::uint8_t charSet = 0;
    std::uint8_t pitchAndFamily = 0;
    std::string faceName;
};

class CQXLng {
public:
    static constexpr std::size_t kHeaderSize = 256;
    static constexpr std::size_t kSectionHeadSize = 16;
    static constexpr std::size_t kGroupRecordSize = 28;
    static constexpr std::size_t kItemRecordSize = 20;
    static constexpr std::size_t kMaxFileSize = 16u << 20;
    enum Section { kMenus = 1, kDialogs = 2, kStrings = 3 };

    CQXLng() = default;
    CQXLng(const CQXLng&) = delete;
    CQXLng& operator=(const CQXLng&) = delete;

    // Reads the file; false when it cannot be read or is over the size limit.
    bool OpenFile(const std::string& path);
    // The same over bytes in memory (tests, fuzzing).
    bool OpenBytes(std::string bytes, const std::string& path = {});
    // Bytes of the header read (the rest keeps the default header); 0 when
    // no file is open or it is empty.
    std::size_t ReadHeader();
    // Walks every record of the menus, dialogs and strings sections; false
    // with the reason when a record, text or chain lies outside the file, a
    // chain loops or a section is missing. The file is closed then. Lookups
    // answer only after it passed.
    bool Validate(std::string* why = nullptr);
    // True when a file was open.
    bool Close();
    bool IsOpen() const;
    std::string GetPath() const;

    bool GetMenuItemText(int menuId, int itemId, std::string& out) const;
    bool GetDialogCaption(int dialogId, std::string& out) const;
    bool GetDialogItemText(int dialogId, int controlId, std::string& out) const;
    bool GetString(int groupId, int stringId, std::string& out) const;
    bool FindGroupText(int section, int groupId, std::string& out) const;
    bool FindItemText(int section, int groupId, int itemId, std::string& out) const;
    // Every item of the strings section with id 0 groups, first in chain
    // order for each id.
    void ForEachString(const std::function<void(int id, const std::string& text)>& fn) const;

    void GetFileInfo(QXLngFontRecord* font1, QXLngFontRecord* font2, QXLngFontRecord* font3,
                     std::int32_t* value, std::string* languageName) const;
    const QXLngFileHeader& GetHeader() const { return m_header; }
    // iconv name of the code page the texts are read in.
    std::string GetCodePage() const;

    static bool IsDefaultFontRecord(const QXLngFontRecord& record);
    // messageFontFace: the face of the system's message-box font.
    static bool ApplyFontRecord(QXLogFont& font, const QXLngFontRecord& record,
                                const std::string& messageFontFace);
    // iconv name of the code page of a Windows character set, empty when none.
    static std::string CodePageOfCharSet(int charSet);

private:
    struct Group { std::int32_t section, id, count, textLen, firstItem, next; std::size_t text; };
    struct Item { std::int32_t id, textLen, next; std::size_t text; };

    bool ReadGroupAt(std::size_t offset, int section, Group& g) const;
    bool ReadItemAt(std::size_t offset, Item& it) const;
    std::int32_t SectionFirstGroup(int section) const;
    // Walks section's groups in chain order; fn returns false to stop.
    // False when the walk met damage or went over its record budget.
    bool WalkGroups(int section, const std::function<bool(const Group&)>& fn) const;
    bool WalkItems(const Group& g, const std::function<bool(const Item&)>& fn) const;
    std::string Text(std::size_t offset, std::int32_t length) const;
    bool FindItemTextLocked(int section, int groupId, int itemId, std::string& out) const;

    mutable std::mutex m_lock;
    std::string m_path;
    std::string m_bytes;
    bool m_open = false;
    bool m_checked = false;    // Validate passed: lookups may walk the chains
    bool m_checking = false;
    QXLngFileHeader m_header;
    std::string m_codePage = "CP1252";
};
