#pragma once
// The links of saved pages written before their targets were saved, kept
// until the end of the run (CQXDoc::RecordLinkAhead / SettleLinksAhead).
// A copy can hold millions of them, so they are packed: records in blocks of
// bytes, each holder's links in shards of their own so that one page's links
// follow each other, and each text stored as the part that differs from the
// same text of the holder's previous link (addresses of one site share long
// beginnings). Append may run on many threads at once; the other members
// only while nothing appends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class LinkAheadLog {
public:
    struct Link {
        std::string pageText;
        std::string localText;
        std::string url;
        bool scriptText = false; // a string of a script (file or inline): it never leads online
        bool targetUnsaved = false; // its target was not saved when the link was written
    };

    LinkAheadLog() = default;
    LinkAheadLog(const LinkAheadLog&) = delete;
    LinkAheadLog& operator=(const LinkAheadLog&) = delete;

    // False (nothing kept) when memory runs out.
    bool Append(std::uint64_t holderId, std::string_view pageText, std::string_view localText,
                std::string_view url, bool scriptText = false, bool targetUnsaved = false);
    // Hands every record over to out (emptied first); this log is empty after.
    void MoveTo(LinkAheadLog& out);
    void Clear();

    // visit(holderId, links) once per holder, holders by ascending id, each
    // holder's links in the order they were appended.
    void ForEachHolder(const std::function<void(std::uint64_t, const std::vector<Link>&)>& visit) const;
    // The holders in chunks of a few, on up to workers threads at once, the
    // caller's among them: visit(worker, chunk) with worker below workers,
    // the chunks of each worker by ascending ids. An exception of visit
    // stops the visits and is thrown here once every thread has ended.
    struct Holder {
        std::uint64_t id = 0;
        std::vector<Link> links;
    };
    void ForEachChunkOn(unsigned workers,
                        const std::function<void(unsigned, const std::vector<Holder>&)>& visit) const;

    std::size_t Size() const;
    // Bytes of the blocks in use.
    std::size_t MemoryBytes() const;

private:
    static constexpr std::size_t kShards = 32;
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    struct Shard {
        std::mutex lock;
        std::vector<Block> blocks;
        std::size_t count = 0;
        // The last record's holder and texts, the base of the next record.
        std::uint64_t lastHolder = 0;
        bool hasLast = false;
        std::array<std::string, 3> last;
    };

    static std::size_t ShardOf(std::uint64_t holderId);
    static bool AppendTo(Shard& shard, std::uint64_t holderId, const std::array<std::string_view, 3>& texts,
                         bool scriptText, bool targetUnsaved);
    static void ClearShard(Shard& shard);

    std::array<Shard, kShards> m_shards;
};
