#include "model/LinkAheadLog.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// A record: varint flags (1: a new holder, whose 8-byte id follows; 2: the
// link is a string of a script, the holder's or one inside it; 4: its
// target was not saved when it was written), then
// for each of the three texts the varint length it shares with the same
// text of the record before it in the run, the varint length of the rest
// and the rest. A run (records of one holder in a row) starts with a new
// holder record, which shares nothing; every block starts a run.

namespace {

constexpr std::size_t kMaxVarint = 10;

char* PutVarint(char* p, std::uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<char>(v);
    return p;
}

std::uint64_t GetVarint(const char*& p) {
    std::uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return v;
    }
}

std::size_t SharedLength(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// Where a run starts: block (shard in the top bits) and offset.
struct RunStart {
    std::uint64_t holder;
    std::uint32_t block;
    std::uint32_t offset;
};
constexpr unsigned kShardShift = 27;

} // namespace

std::size_t LinkAheadLog::ShardOf(std::uint64_t holderId) {
    holderId ^= holderId >> 31;
    holderId *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(holderId >> 59) % kShards;
}

bool LinkAheadLog::Append(std::uint64_t holderId, std::string_view pageText, std::string_view localText,
                          std::string_view url, bool scriptText, bool targetUnsaved) {
    Shard& shard = m_shards[ShardOf(holderId)];
    std::lock_guard<std::mutex> lock(shard.lock);
    try {
        return AppendTo(shard, holderId, {pageText, localText, url}, scriptText, targetUnsaved);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool LinkAheadLog::AppendTo(Shard& shard, std::uint64_t holderId, const std::array<std::string_view, 3>& texts,
                            bool scriptText, bool targetUnsaved) {
    std::size_t need = kMaxVarint + sizeof holderId;
    for (const std::string_view t : texts)
        need += 2 * kMaxVarint + t.size();
    if (shard.blocks.empty() || shard.blocks.back().capacity - shard.blocks.back().used < need) {
        if (shard.blocks.size() + 1 >= (std::size_t{1} << kShardShift))
            return false;
        Block block;
        block.capacity = std::max(kBlockBytes, need);
        block.bytes.reset(new (std::nothrow) char[block.capacity]);
        if (!block.bytes)
            return false;
        shard.blocks.push_back(std::move(block));
        shard.hasLast = false;
    }
    const bool newHolder = !shard.hasLast || shard.lastHolder != holderId;
    if (newHolder)
        for (std::string& t : shard.last)
            t.clear();
    Block& block = shard.blocks.back();
    char* p = block.bytes.get() + block.used;
    p = PutVarint(p, (newHolder ? 1 : 0) | (scriptText ? 2 : 0) | (targetUnsaved ? 4 : 0));
    if (newHolder) {
        std::memcpy(p, &holderId, sizeof holderId);
        p += sizeof holderId;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t shared = SharedLength(shard.last[i], texts[i]);
        p = PutVarint(p, shared);
        p = PutVarint(p, texts[i].size() - shared);
        if (texts[i].size() > shared)
            std::memcpy(p, texts[i].data() + shared, texts[i].size() - shared);
        p += texts[i].size() - shared;
        shard.last[i].assign(texts[i]);
    }
    block.used = static_cast<std::size_t>(p - block.bytes.get());
    shard.lastHolder = holderId;
    shard.hasLast = true;
    ++shard.count;
    return true;
}

void LinkAheadLog::ClearShard(Shard& shard) {
    shard.blocks.clear();
    shard.blocks.shrink_to_fit();
    shard.count = 0;
    shard.hasLast = false;
    for (std::string& t : shard.last)
        std::string().swap(t);
}

void LinkAheadLog::MoveTo(LinkAheadLog& out) {
    out.Clear();
    for (std::size_t s = 0; s < kShards; ++s) {
        Shard& from = m_shards[s];
        Shard& to = out.m_shards[s];
        std::lock_guard<std::mutex> lock(from.lock);
        to.blocks.swap(from.blocks);
        to.count = from.count;
        to.lastHolder = from.lastHolder;
        to.hasLast = from.hasLast;
        to.last.swap(from.last);
        ClearShard(from);
    }
}

void LinkAheadLog::Clear() {
    for (Shard& shard : m_shards) {
        std::lock_guard<std::mutex> lock(shard.lock);
        ClearShard(shard);
    }
}

std::size_t LinkAheadLog::Size() const {
    std::size_t n = 0;
    for (const Shard& shard : m_shards)
        n += shard.count;
    return n;
}

std::size_t LinkAheadLog::MemoryBytes() const {
    std::size_t n = 0;
    for (const Shard& shard : m_shards)
        for (const Block& block : shard.blocks)
            n += block.capacity;
    return n;
}

void LinkAheadLog::ForEachHolder(const std::function<void(std::uint64_t, const std::vector<Link>&)>& visit) const {
    ForEachChunkOn(1, [&](unsigned, const std::vector<Holder>& chunk) {
        for (const Holder& h : chunk)
            visit(h.id, h.links);
    });
}

void LinkAheadLog::ForEachChunkOn(unsigned workers,
                                  const std::function<void(unsigned, const std::vector<Holder>&)>& visit) const {
    // Runs of one holder lie in one shard, in the order of their blocks and
    // offsets: sorted by (holder, block, offset), a holder's links come out
    // in the order appended.
    std::vector<RunStart> runs;
    for (std::size_t s = 0; s < kShards; ++s) {
        const std::vector<Block>& blocks = m_shards[s].blocks;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const char* begin = blocks[b].bytes.get();
            const char* end = begin + blocks[b].used;
            for (const char* p = begin; p < end;) {
                const std::uint32_t offset = static_cast<std::uint32_t>(p - begin);
                if (GetVarint(p) & 1) {
                    std::uint64_t holder;
                    std::memcpy(&holder, p, sizeof holder);
                    p += sizeof holder;
                    runs.push_back({holder, static_cast<std::uint32_t>(s << kShardShift | b), offset});
                }
                for (int i = 0; i < 3; ++i) {
                    GetVarint(p);
                    p += GetVarint(p);
                }
            }
        }
    }
    std::sort(runs.begin(), runs.end(), [](const RunStart& a, const RunStart& b) {
        return a.holder != b.holder ? a.holder < b.holder
                                    : a.block != b.block ? a.block < b.block : a.offset < b.offset;
    });
    // Where each holder's runs begin, and one past the last.
    std::vector<std::size_t> holderRuns;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (i == 0 || runs[i].holder != runs[i - 1].holder)
            holderRuns.push_back(i);
    holderRuns.push_back(runs.size());
    const std::size_t holders = holderRuns.size() - 1;

    // A holder's links decoded from its runs.
    const auto readHolder = [&](std::size_t h, std::vector<Link>& links) {
        links.clear();
        for (std::size_t r = holderRuns[h]; r < holderRuns[h + 1]; ++r) {
            const Block& block = m_shards[runs[r].block >> kShardShift]
                                     .blocks[runs[r].block & ((1u << kShardShift) - 1)];
            const char* p = block.bytes.get() + runs[r].offset;
            const char* end = block.bytes.get() + block.used;
            for (bool start = true; p < end; start = false) {
                const char* record = p;
                const std::uint64_t flags = GetVarint(p);
                if ((flags & 1) && !start) {
                    p = record;
                    break;
                }
                if (start)
                    p += sizeof(std::uint64_t);
                Link link;
                link.scriptText = (flags & 2) != 0;
                link.targetUnsaved = (flags & 4) != 0;
                std::string* texts[3] = {&link.pageText, &link.localText, &link.url};
                const Link* prev = start ? nullptr : &links.back();
                const std::string* prevTexts[3] = {prev ? &prev->pageText : nullptr, prev ? &prev->localText : nullptr,
                                                   prev ? &prev->url : nullptr};
                for (int i = 0; i < 3; ++i) {
                    const std::size_t shared = GetVarint(p);
                    const std::size_t rest = GetVarint(p);
                    if (shared)
                        texts[i]->assign(*prevTexts[i], 0, shared);
                    texts[i]->append(p, rest);
                    p += rest;
                }
                links.push_back(std::move(link));
            }
        }
    };

    // Workers take holders in chunks, in ascending order.
    constexpr std::size_t kChunk = 16;
    std::atomic<std::size_t> nextHolder{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&](unsigned worker) {
        std::vector<Holder> chunk;
        try {
            while (!failed.load(std::memory_order_relaxed)) {
                const std::size_t from = nextHolder.fetch_add(kChunk);
                if (from >= holders)
                    break;
                const std::size_t count = std::min(from + kChunk, holders) - from;
                chunk.resize(count);
                for (std::size_t k = 0; k < count; ++k) {
                    chunk[k].id = runs[holderRuns[from + k]].holder;
                    readHolder(from + k, chunk[k].links);
                }
                visit(worker, chunk);
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            failed.store(true);
        }
    };
    std::vector<std::thread> threads;
    const std::size_t wanted = std::min<std::size_t>(std::max(workers, 1u), (holders + kChunk - 1) / kChunk);
    for (unsigned w = 1; w < wanted; ++w) {
        try {
            threads.emplace_back(work, w);
        } catch (const std::system_error&) {
            break; // the threads there are do the work
        }
    }
    work(0);
    for (std::thread& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}
