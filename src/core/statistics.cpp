// SPDX-License-Identifier: MIT
#include "core/statistics.h"

#include "core/address.h"
#include "core/output.h"
#include "core/scan_common.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmark::core {

std::optional<CheckFailure> checkStatistics(const StatisticsParams& params, const FileLookup& exists)
{
    if (params.inputs.empty())
        return CheckFailure { "Please add the lists you want to count.", kExclamation, kStatisticsTitle };
    if (auto failure = checkInputsExist(params.inputs, exists, kStatisticsTitle))
        return failure;
    const std::string* outputs[] = { &params.reportPath, &params.validPath, &params.invalidPath };
    for (const std::string* output : outputs) {
        if (output->empty())
            continue;
        if (auto failure = checkOutputNotInput(*output, params.inputs, kStatisticsTitle))
            return failure;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) {
            if (!outputs[i]->empty() && *outputs[i] == *outputs[j])
                return CheckFailure { "The report and the lists need a file each: \r" + *outputs[i], kExclamation,
                    kStatisticsTitle };
        }
    }
    return std::nullopt;
}

namespace {

constexpr std::uint64_t kMultiplier1 = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kMultiplier2 = 0xC2B2AE3D27D4EB4FULL;

std::uint64_t finalMix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

// Eight bytes with their ASCII capitals in lower case; other bytes, UTF-8 ones among them, unchanged.
std::uint64_t lowerWord(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    const std::uint64_t low7 = word & (0x7F * ones);
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * ones; // high bit set where the byte is 'A' or above
    const std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * ones; // high bit set where it is above 'Z'
    const std::uint64_t capital = atLeastA & ~aboveZ & ~word & (0x80 * ones);
    return word | (capital >> 2);
}

std::uint64_t loadWord(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// The low n bytes of a word (n at most 8) set, the rest clear.
std::uint64_t lowBytes(std::size_t n)
{
    return n >= 8 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << (8 * n)) - 1;
}

// The last size % 8 bytes of text (size bytes at bytes), in the low bytes of a word, the rest zero; nothing is
// read outside the text.
std::uint64_t tailWord(const char* bytes, std::size_t size)
{
    const std::size_t rest = size % 8;
    if (rest == 0)
        return 0;
    if (size >= 8)
        return loadWord(bytes + size - 8) >> (8 * (8 - rest));
    const char* tail = bytes + size - rest;
    std::uint64_t word = 0;
    std::size_t k = 0;
    if (rest & 4) {
        std::uint32_t four;
        std::memcpy(&four, tail, 4);
        word = four;
        k = 4;
    }
    if (rest & 2) {
        std::uint16_t two;
        std::memcpy(&two, tail + k, 2);
        word |= std::uint64_t { two } << (8 * k);
        k += 2;
    }
    if (rest & 1)
        word |= std::uint64_t { static_cast<unsigned char>(tail[k]) } << (8 * k);
    return word;
}

// tailWord of text, which lies in around, read with one load from the bytes of around where they reach.
std::uint64_t tailWordWithin(std::string_view text, std::string_view around)
{
    const std::size_t rest = text.size() % 8;
    const auto end = static_cast<std::size_t>(text.data() - around.data()) + text.size(); // in around
    if (rest == 0 || end < 8) {
        if (rest == 0 || end - rest + 8 > around.size())
            return tailWord(text.data(), text.size());
        return loadWord(around.data() + end - rest) & ((std::uint64_t { 1 } << (8 * rest)) - 1);
    }
    return loadWord(around.data() + end - 8) >> (8 * (8 - rest));
}

// A 64-bit hash of text with its ASCII letters in lower case: the folding and the hashing in one pass, eight bytes
// at a time. text lies in around, from which its last bytes are read. Before its final mix (which changes no
// collision, being one to one) it is good enough to go into addressHash, but not to pick a slot.
std::uint64_t unmixedLowerCaseHash(std::string_view text, std::string_view around)
{
    std::uint64_t h = text.size() * kMultiplier2;
    const auto mix = [&h](std::uint64_t word) {
        h ^= lowerWord(word) * kMultiplier1;
        h = ((h << 31) | (h >> 33)) * kMultiplier2;
    };
    const std::size_t whole = text.size() & ~std::size_t { 7 };
    for (std::size_t i = 0; i < whole; i += 8)
        mix(loadWord(text.data() + i));
    if (whole < text.size())
        mix(tailWordWithin(text, around));
    return h;
}

std::uint64_t lowerCaseHash(std::string_view text, std::string_view around)
{
    return finalMix(unmixedLowerCaseHash(text, around));
}

// The hash of an address from the hashes of its local part (unmixed) and its domain, each taken in lower case.
// Addresses that are the same but for letter case split at the same "@" (the split follows quotes, backslashes and "@",
// which have no case), so they get the same hash.
std::uint64_t addressHash(std::uint64_t localHash, std::uint64_t domainHash)
{
    return finalMix(localHash ^ ((domainHash << 29) | (domainHash >> 35)));
}

// Zeroed 64-bit slots in memory of their own, on huge pages where the system gives them on request: a table of
// millions of slots is reached at random, and small pages would cost a page-table walk for most lookups.
class Slots
{
public:
    Slots() = default;
    explicit Slots(std::size_t count)
        : m_bytes(count * sizeof(std::uint64_t))
    {
        // A huge page must start at a multiple of its size: a block of that size or more is placed at one.
        const std::size_t align = m_bytes >= kHugePage ? kHugePage : 0;
        void* memory = ::mmap(nullptr, m_bytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        auto* start = static_cast<char*>(memory);
        if (align != 0) {
            const std::size_t skip = (align - reinterpret_cast<std::uintptr_t>(start) % align) % align;
            if (skip != 0)
                ::munmap(start, skip);
            if (align - skip != 0)
                ::munmap(start + skip + m_bytes, align - skip);
            start += skip;
            ::madvise(start, m_bytes, MADV_HUGEPAGE);
        }
        m_data = reinterpret_cast<std::uint64_t*>(start);
    }
    ~Slots()
    {
        if (m_data)
            ::munmap(m_data, m_bytes);
    }
    Slots(Slots&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_bytes(other.m_bytes)
    {
    }
    Slots& operator=(Slots&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_bytes, other.m_bytes);
        return *this;
    }
    std::uint64_t* data() const { return m_data; }

private:
    static constexpr std::size_t kHugePage = std::size_t { 2 } << 20;
    std::uint64_t* m_data = nullptr;
    std::size_t m_bytes = 0;
};

// The set of the distinct addresses' hashes: 64-bit slots in open tables with linear probing, one table a
// shard, the shard chosen by a hash's top bits and the slot by its low bits. Each shard is at most 80 per cent
// full and doubles alone when it would be fuller, so growth holds one shard twice over for a moment, not the whole
// set: the memory is 10 to 20 bytes per distinct address, and a rehash runs in a block small enough for the
// cache.
//
// Hashes go in by blocks, each hash's slot fetched some hashes ahead, so that the lookups of a large set overlap
// instead of each waiting for memory in turn.
class HashSet
{
public:
    HashSet()
    {
        for (Shard& shard : m_shards)
            shard.slots = Slots(kFirstCapacity);
    }

    // Puts in the hashes, each slot fetched ahead while the hashes before it go in.
    void add(const std::uint64_t* hashes, std::size_t count)
    {
        const std::size_t ahead = std::min(count, kAhead);
        for (std::size_t k = 0; k < ahead; ++k)
            prefetch(hashes[k]);
        for (std::size_t k = 0; k < count; ++k) {
            if (k + kAhead < count)
                prefetch(hashes[k + kAhead]);
            insert(hashes[k]);
        }
    }
    // Puts in hashes that all belong to one shard (shardOf) and none of which is 0, as add() does.
    void addToShard(std::size_t shard, const std::uint64_t* hashes, std::size_t count)
    {
        Shard& into = m_shards[shard];
        const std::size_t ahead = std::min(count, kAhead);
        for (std::size_t k = 0; k < ahead; ++k)
            __builtin_prefetch(into.slots.data() + (hashes[k] & into.mask), 1);
        for (std::size_t k = 0; k < count; ++k) {
            if (k + kAhead < count)
                __builtin_prefetch(into.slots.data() + (hashes[k + kAhead] & into.mask), 1);
            if ((into.size + 1) * 5 > (into.mask + 1) * 4)
                grow(into);
            if (place(into.slots.data(), into.mask, hashes[k]))
                ++into.size;
        }
    }
    static constexpr unsigned kShardBits = 4;
    static constexpr std::size_t kShards = std::size_t { 1 } << kShardBits;
    static std::size_t shardIndex(std::uint64_t hash) { return hash >> (64 - kShardBits); }

    std::int64_t size() const
    {
        std::int64_t total = 0;
        for (const Shard& shard : m_shards)
            total += static_cast<std::int64_t>(shard.size);
        return total;
    }

private:
    static constexpr std::size_t kFirstCapacity = 512;
    static constexpr std::size_t kAhead = 24;

    struct Shard
    {
        Slots slots;
        std::size_t mask = kFirstCapacity - 1;
        std::size_t size = 0;
    };

    Shard& shardOf(std::uint64_t hash) { return m_shards[shardIndex(hash)]; }

    void prefetch(std::uint64_t hash)
    {
        const Shard& shard = shardOf(hash);
        __builtin_prefetch(shard.slots.data() + (hash & shard.mask), 1);
    }

    // 0 marks a free slot, so a hash of 0 goes in as 1.
    void insert(std::uint64_t hash)
    {
        hash += hash == 0;
        Shard& shard = shardOf(hash);
        if ((shard.size + 1) * 5 > (shard.mask + 1) * 4)
            grow(shard);
        if (place(shard.slots.data(), shard.mask, hash))
            ++shard.size;
    }
    static bool place(std::uint64_t* slots, std::size_t mask, std::uint64_t hash)
    {
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            if (slots[i] == hash)
                return false;
            if (slots[i] == 0) {
                slots[i] = hash;
                return true;
            }
        }
    }
    static void grow(Shard& shard)
    {
        const std::size_t mask = shard.mask * 2 + 1;
        Slots slots(mask + 1);
        for (std::size_t i = 0; i <= shard.mask; ++i) {
            if (const std::uint64_t hash = shard.slots.data()[i])
                place(slots.data(), mask, hash);
        }
        shard.slots = std::move(slots);
        shard.mask = mask;
    }

    Shard m_shards[kShards];
};

// The set of distinct hashes filled by a thread of its own, so that the set's waits for memory overlap the reading
// and checking of the next items: the reading thread hands it the hashes in blocks, a few blocks in flight at once.
// The set is the same whatever the order the hashes go in, so the count is the same as from one thread.
class DistinctCounter
{
public:
    DistinctCounter()
    {
        for (std::size_t k = 0; k < kBlocks; ++k) {
            m_blocks[k] = std::make_unique<std::uint64_t[]>(kBlock);
            if (k > 0)
                m_free.push_back(k);
        }
        m_thread = std::thread([this] { work(); });
    }
    ~DistinctCounter()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
            m_abandon = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    DistinctCounter(const DistinctCounter&) = delete;
    DistinctCounter& operator=(const DistinctCounter&) = delete;

    void add(std::uint64_t hash)
    {
        m_blocks[m_current][m_used++] = hash;
        if (m_used == kBlock)
            handOver();
    }

    // The number of distinct hashes, once every hash handed over has gone in. Rethrows a failure of the thread.
    std::int64_t count()
    {
        {
            std::unique_lock lock(m_mutex);
            m_full.push_back({ m_current, m_used });
            m_closing = true;
        }
        m_changed.notify_all();
        m_thread.join();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_set.size();
    }

private:
    static constexpr std::size_t kBlock = 4096;
    static constexpr std::size_t kBlocks = 4;

    struct Filled
    {
        std::size_t block;
        std::size_t used;
    };

    // The current block to the thread, and a free one in its place (waiting for the thread when none is free).
    void handOver()
    {
        std::unique_lock lock(m_mutex);
        m_full.push_back({ m_current, m_used });
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_free.empty(); });
        m_current = m_free.back();
        m_free.pop_back();
        m_used = 0;
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_full.empty() || m_abandon || (m_closing && m_full.empty()); });
            if (m_abandon || m_full.empty())
                return;
            const Filled filled = m_full.front();
            m_full.erase(m_full.begin());
            lock.unlock();
            insert(filled);
            lock.lock();
            m_free.push_back(filled.block);
            m_changed.notify_all();
        }
    }

    // After a failure the hashes are dropped: the reading thread learns of it from count().
    void insert(const Filled& filled)
    {
        if (m_failure)
            return;
        try {
            m_set.add(m_blocks[filled.block].get(), filled.used);
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    HashSet m_set; // the thread's alone until it ends
    std::exception_ptr m_failure; // likewise
    std::unique_ptr<std::uint64_t[]> m_blocks[kBlocks];
    std::size_t m_current = 0; // the reading thread's block
    std::size_t m_used = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::size_t> m_free; // under m_mutex, as the three below
    std::vector<Filled> m_full;
    bool m_closing = false;
    bool m_abandon = false;
    std::thread m_thread;
};

// The domains and their counts: an open table found by the domain's hash. A slot of 32 bytes holds a domain's
// length, its first sixteen bytes in lower case and its count, so that a domain of up to sixteen bytes is found
// from its slot alone, in one fetch and without a loop over its bytes; a longer one is compared whole with its
// text. The domains' texts lie back to back in one string.
class DomainTable
{
public:
    // Fetches the slot where a domain of that hash is looked for first.
    void prefetch(std::uint64_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(m_slots.data() + (hash & (m_slots.size() - 1)));
    }

    // readAhead: the sixteen bytes from the domain's start may be read, whatever its length.
    void add(std::string_view domain, std::uint64_t hash, std::int64_t count = 1, bool readAhead = false)
    {
        if ((m_hashes.size() + 1) * 4 > m_slots.size() * 3)
            grow();
        const Head head = headOf(domain, readAhead);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.number == 0) {
                slot = { { head.words[0], head.words[1] }, static_cast<std::uint32_t>(domain.size()),
                    static_cast<std::uint32_t>(m_hashes.size() + 1), count };
                m_hashes.push_back(hash);
                for (const char c : domain)
                    m_texts.push_back(asciiLower(c));
                m_ends.push_back(static_cast<std::uint32_t>(m_texts.size()));
                return;
            }
            if (slot.length == domain.size() && ((slot.head[0] ^ head.words[0]) | (slot.head[1] ^ head.words[1])) == 0
                && (domain.size() <= kHead || sameLowered(text(slot.number - 1).data(), domain))) {
                slot.count += count;
                return;
            }
        }
    }
    // Adds the domains of other with their counts.
    void merge(const DomainTable& other)
    {
        for (const Slot& slot : other.m_slots) {
            if (slot.number != 0)
                add(other.text(slot.number - 1), other.m_hashes[slot.number - 1], slot.count);
        }
    }
    // Every domain with its count, in no order.
    std::vector<DomainCount> counts() const
    {
        std::vector<DomainCount> all;
        all.reserve(m_hashes.size());
        for (const Slot& slot : m_slots) {
            if (slot.number != 0)
                all.push_back({ std::string(text(slot.number - 1)), slot.count });
        }
        return all;
    }

private:
    static constexpr std::size_t kHead = 16;
    struct alignas(32) Slot
    {
        std::uint64_t head[2] = {}; // the domain's first bytes in lower case, zeros after its end
        std::uint32_t length = 0;
        std::uint32_t number = 0; // the domain's number + 1; 0 for a free slot
        std::int64_t count = 0;
    };
    struct Head
    {
        std::uint64_t words[2];
    };

    // The first sixteen bytes of domain in lower case, zeros after its end.
    static Head headOf(std::string_view domain, bool readAhead)
    {
        const std::size_t size = domain.size();
        if (readAhead) {
            return { { lowerWord(loadWord(domain.data())) & lowBytes(size),
                lowerWord(loadWord(domain.data() + 8)) & lowBytes(size > 8 ? size - 8 : 0) } };
        }
        char bytes[kHead] = {};
        std::memcpy(bytes, domain.data(), std::min(size, kHead));
        return { { lowerWord(loadWord(bytes)), lowerWord(loadWord(bytes + 8)) } };
    }
    std::string_view text(std::size_t number) const
    {
        const std::size_t start = number == 0 ? 0 : m_ends[number - 1];
        return std::string_view(m_texts).substr(start, m_ends[number] - start);
    }
    // lowered holds domain.size() bytes.
    static bool sameLowered(const char* lowered, std::string_view domain)
    {
        const std::size_t whole = domain.size() & ~std::size_t { 7 };
        for (std::size_t i = 0; i < whole; i += 8) {
            if (lowerWord(loadWord(domain.data() + i)) != loadWord(lowered + i))
                return false;
        }
        return whole == domain.size()
            || lowerWord(tailWord(domain.data(), domain.size())) == tailWord(lowered, domain.size());
    }
    void grow()
    {
        std::vector<Slot> slots(std::max<std::size_t>(1024, m_slots.size() * 2));
        const std::size_t mask = slots.size() - 1;
        for (const Slot& slot : m_slots) {
            if (slot.number == 0)
                continue;
            std::size_t i = m_hashes[slot.number - 1] & mask;
            while (slots[i].number != 0)
                i = (i + 1) & mask;
            slots[i] = slot;
        }
        m_slots = std::move(slots);
    }

    std::vector<Slot> m_slots;
    // By the domain's number, in the order first seen:
    std::vector<std::uint64_t> m_hashes;
    std::vector<std::uint32_t> m_ends; // where its text ends in m_texts
    std::string m_texts;
};

std::unique_ptr<OutputFile> openIfAsked(const std::string& path)
{
    return path.empty() ? nullptr : std::make_unique<OutputFile>(path);
}

// The position of the "@" that ends the local part of a valid address; npos for an item (not empty) that fails the
// check. The plain address is checked by the fast path; anything else, and every invalid item, by the full check.
std::size_t validAddressAt(std::string_view item)
{
    const std::size_t at = plainAddressAt(item);
    if (at != std::string_view::npos)
        return at;
    if (!isValidAddress(item))
        return std::string_view::npos;
    return static_cast<std::size_t>(addressDomain(item).data() - item.data()) - 1;
}

// The hash of a valid address whose "@" is at at, its domain counted in domains. item lies in around, whose bytes
// the hashes may read.
std::uint64_t countAddress(std::string_view item, std::size_t at, std::string_view around, DomainTable& domains)
{
    const std::string_view domain = item.substr(at + 1);
    const std::uint64_t domainHash = lowerCaseHash(domain, around);
    domains.prefetch(domainHash); // fetched while the address's hash is worked out
    const std::uint64_t hash = addressHash(unmixedLowerCaseHash(item.substr(0, at), around), domainHash);
    domains.add(domain, domainHash);
    return hash;
}

struct Tally
{
    std::int64_t items = 0;
    std::int64_t emptyItems = 0;
    std::int64_t validAddresses = 0;
    std::int64_t invalidItems = 0;
};

// The lists cut into blocks, each handed to the thread that asks for it next. A block ends right after a line end:
// after an LF, or after a CR that no LF follows; as an item never holds a line end and a line end ends every
// item, quoted or not, each block starts where an item starts and the items of a list are those of its blocks
// read one after the other. A block is at least the size asked for unless the list ends first, and longer when
// its last line is.
class BlockSource
{
public:
    // The bytes read past a block's end by the item search (whose masks keep them out).
    static constexpr std::size_t kPadding = 64;

    struct Block
    {
        std::vector<char> bytes; // the block, then at least kPadding bytes of no meaning
        std::size_t size = 0;
        bool listStart = false; // the first block of its list, where a byte-order mark is skipped
        std::string_view text() const { return { bytes.data(), size }; }
        std::string_view padded() const { return { bytes.data(), size + kPadding }; }
    };

    BlockSource(const std::vector<std::string>& paths, std::size_t blockSize)
        : m_paths(paths)
        , m_blockSize(std::max<std::size_t>(blockSize, 1))
    {
    }

    // The next block into block; false once every list has been read. Any thread may call it.
    bool next(Block& block)
    {
        const std::lock_guard lock(m_mutex);
        for (;;) {
            if (!m_input) {
                if (m_nextPath == m_paths.size())
                    return false;
                m_input = std::make_unique<InputFile>(m_paths[m_nextPath++]);
                m_listStart = true;
            }
            block.size = fill(block);
            if (block.size != 0) {
                block.listStart = std::exchange(m_listStart, false);
                return true;
            }
        }
    }
    // The bytes read from the lists so far.
    std::int64_t bytesRead() const { return m_read.load(std::memory_order_relaxed); }

private:
    // The bytes left over from the block before, then reads until a line end comes or the list ends (when it is
    // closed); what follows the last line end is kept for the next block. The size of the block.
    std::size_t fill(Block& block)
    {
        std::size_t used = m_carry.size();
        if (block.bytes.size() < used + m_blockSize + kPadding)
            block.bytes.resize(used + m_blockSize + kPadding);
        std::copy(m_carry.begin(), m_carry.end(), block.bytes.begin());
        for (;;) {
            if (block.bytes.size() < used + m_blockSize + kPadding)
                block.bytes.resize(used + m_blockSize + kPadding);
            const std::size_t got = m_input->read(block.bytes.data() + used, m_blockSize);
            m_read.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed);
            if (got == 0) {
                m_input->close();
                m_input.reset();
                m_carry.clear();
                return used;
            }
            const std::size_t from = used;
            used += got;
            const std::size_t cut = afterLastLineEnd(block.bytes.data(), from, used);
            if (cut != 0) {
                m_carry.assign(block.bytes.data() + cut, block.bytes.data() + used);
                return cut;
            }
        }
    }
    // Where the last line end among size bytes that is known to be whole ends; 0 when there is none. The bytes
    // before from hold none: no LF, and no CR but perhaps the last of them. Only the bytes from there on are
    // searched, so that a line of many blocks is searched once.
    static std::size_t afterLastLineEnd(const char* bytes, std::size_t from, std::size_t size)
    {
        if (const void* lf = ::memrchr(bytes + from, '\n', size - from))
            return static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) + 1;
        // No LF at all: a CR before the last byte is a lone CR; the last byte may yet be the start of a CR LF.
        const std::size_t start = from == 0 ? 0 : from - 1;
        if (const void* cr = ::memrchr(bytes + start, '\r', size - 1 - start))
            return static_cast<std::size_t>(static_cast<const char*>(cr) - bytes) + 1;
        return 0;
    }

    const std::vector<std::string>& m_paths;
    const std::size_t m_blockSize;
    std::mutex m_mutex;
    std::size_t m_nextPath = 0; // under m_mutex, as the three below
    std::unique_ptr<InputFile> m_input;
    bool m_listStart = false;
    std::vector<char> m_carry;
    std::atomic<std::int64_t> m_read { 0 };
};

// The index of the first byte from from on, before end, that is A, B or C; end when there is none. The bytes up
// to 15 past end are read (and ignored).
template <char A, char B, char C> std::size_t findAny(const char* bytes, std::size_t from, std::size_t end)
{
#if defined(__SSE2__)
    for (; from < end; from += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
        const __m128i hits
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(A)), _mm_cmpeq_epi8(v, _mm_set1_epi8(B))),
                _mm_cmpeq_epi8(v, _mm_set1_epi8(C)));
        if (const int mask = _mm_movemask_epi8(hits))
            return std::min(end, from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))));
    }
    return end;
#else
    for (; from < end; ++from) {
        if (bytes[from] == A || bytes[from] == B || bytes[from] == C)
            return from;
    }
    return end;
#endif
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The items of a block by the item reader's rules (see ItemReader). The block's bytes are followed by
// BlockSource::kPadding readable ones.
class BlockItems
{
public:
    explicit BlockItems(const BlockSource::Block& block)
        : m_bytes(block.bytes.data())
        , m_end(block.size)
        , m_at(block.listStart && block.text().starts_with("\xEF\xBB\xBF") ? 3 : 0)
    {
    }
    // The next item; false at the block's end. The view is valid while the block is.
    bool next(std::string_view& item)
    {
        if (m_at == m_end)
            return false;
        while (m_at < m_end && isBlank(m_bytes[m_at]))
            ++m_at;
        if (m_at == m_end)
            item = {}; // blanks at the very end: an empty item
        else
            item = m_bytes[m_at] == '"' ? quoted() : unquoted();
        return true;
    }

private:
    // To the closing quote or the line end; what follows the closing quote up to the next comma or line end is
    // dropped.
    std::string_view quoted()
    {
        const std::size_t close = findAny<'"', '\r', '\n'>(m_bytes, m_at + 1, m_end);
        const std::string_view item(m_bytes + m_at + 1, close - m_at - 1);
        m_at = close < m_end && m_bytes[close] == '"' ? separator(findAny<',', '\r', '\n'>(m_bytes, close + 1, m_end))
                                                      : lineEnd(close);
        return item;
    }
    // To the next comma or line end, without the blanks before it.
    std::string_view unquoted()
    {
        const std::size_t stop = findAny<',', '\r', '\n'>(m_bytes, m_at, m_end);
        std::size_t last = stop;
        while (last > m_at && isBlank(m_bytes[last - 1]))
            --last;
        const std::string_view item(m_bytes + m_at, last - m_at);
        m_at = separator(stop);
        return item;
    }
    // After the line end (CR LF, lone CR or lone LF) at i, if any.
    std::size_t lineEnd(std::size_t i) const
    {
        if (i < m_end && m_bytes[i] == '\r')
            return i + 1 < m_end && m_bytes[i + 1] == '\n' ? i + 2 : i + 1;
        return i < m_end && m_bytes[i] == '\n' ? i + 1 : i;
    }
    // After the comma or line end at i, if any.
    std::size_t separator(std::size_t i) const { return i < m_end && m_bytes[i] == ',' ? i + 1 : lineEnd(i); }

    const char* m_bytes;
    std::size_t m_end;
    std::size_t m_at;
};

// The set shared by the threads that count blocks: each shard behind a lock of its own.
class SharedSet
{
public:
    void add(std::size_t shard, const std::uint64_t* hashes, std::size_t count)
    {
        const std::lock_guard lock(m_locks[shard]);
        m_set.addToShard(shard, hashes, count);
    }
    // Like add, unless another thread holds the shard: false then, and nothing done.
    bool tryAdd(std::size_t shard, const std::uint64_t* hashes, std::size_t count)
    {
        const std::unique_lock lock(m_locks[shard], std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        m_set.addToShard(shard, hashes, count);
        return true;
    }
    // Once no thread adds any more.
    std::int64_t size() const { return m_set.size(); }

private:
    HashSet m_set;
    std::mutex m_locks[HashSet::kShards];
};

// One thread's hashes on their way into a shared set, gathered by shard so that each shard takes them a batch at a
// time with their slots fetched ahead. A batch goes in when it is full and its shard is free, or at twice that
// size whether or not.
class HashBatches
{
public:
    explicit HashBatches(SharedSet& set)
        : m_set(set)
        , m_hashes(std::make_unique<std::uint64_t[]>(HashSet::kShards * 2 * kBatch))
    {
    }
    void add(std::uint64_t hash)
    {
        hash += hash == 0; // 0 marks a free slot: as in HashSet
        const std::size_t shard = HashSet::shardIndex(hash);
        std::size_t& used = m_used[shard];
        m_hashes[shard * 2 * kBatch + used++] = hash;
        if (used >= kBatch) {
            std::uint64_t* const batch = m_hashes.get() + shard * 2 * kBatch;
            if (used == 2 * kBatch)
                m_set.add(shard, batch, used);
            else if (!m_set.tryAdd(shard, batch, used))
                return;
            used = 0;
        }
    }
    void flush()
    {
        for (std::size_t shard = 0; shard < HashSet::kShards; ++shard) {
            m_set.add(shard, m_hashes.get() + shard * 2 * kBatch, m_used[shard]);
            m_used[shard] = 0;
        }
    }

private:
    static constexpr std::size_t kBatch = 256;
    SharedSet& m_set;
    std::unique_ptr<std::uint64_t[]> m_hashes;
    std::size_t m_used[HashSet::kShards] = {};
};

// The domains of a block's valid addresses on their way into a domain table: each slot is fetched when the
// domain's hash is known and looked at some domains later, so that the table's lookups overlap. The domains lie
// in a block, which is followed by BlockSource::kPadding readable bytes.
class DomainQueue
{
public:
    explicit DomainQueue(DomainTable& table)
        : m_table(table)
    {
    }
    void add(std::string_view domain, std::uint64_t hash)
    {
        m_table.prefetch(hash);
        Pending& slot = m_pending[m_next++ % kAhead];
        if (m_next > kAhead)
            m_table.add(slot.domain, slot.hash, 1, true);
        slot = { domain, hash };
    }
    // Every domain added goes in: before the views of the block are let go.
    void drain()
    {
        const std::size_t first = m_next > kAhead ? m_next - kAhead : 0;
        for (std::size_t k = first; k < m_next; ++k)
            m_table.add(m_pending[k % kAhead].domain, m_pending[k % kAhead].hash, 1, true);
        m_next = 0;
    }

private:
    static constexpr std::size_t kAhead = 16;
    struct Pending
    {
        std::string_view domain;
        std::uint64_t hash = 0;
    };
    DomainTable& m_table;
    Pending m_pending[kAhead];
    std::size_t m_next = 0; // the domains added since the last drain
};

// What one thread counts of the blocks it takes.
struct BlockPart
{
    explicit BlockPart(SharedSet& set)
        : hashes(set)
    {
    }
    Tally tally;
    DomainTable domains;
    HashBatches hashes;
};

void countBlock(const BlockSource::Block& block, BlockPart& part)
{
    Tally& tally = part.tally;
    DomainQueue domains(part.domains);
    const std::string_view around = block.padded();
    BlockItems items(block);
    std::string_view item;
    while (items.next(item)) {
        ++tally.items;
        if (item.empty()) {
            ++tally.emptyItems;
            continue;
        }
        const std::size_t at = validAddressAt(item);
        if (at == std::string_view::npos) {
            ++tally.invalidItems;
            continue;
        }
        ++tally.validAddresses;
        const std::string_view domain = item.substr(at + 1);
        const std::uint64_t domainHash = lowerCaseHash(domain, around);
        domains.add(domain, domainHash);
        part.hashes.add(addressHash(unmixedLowerCaseHash(item.substr(0, at), around), domainHash));
    }
    domains.drain();
}

// One pass over the lists: the counts, the hash set and the domain table. When the items are written out (in
// order), one thread reads them while another fills the set; when only the figures are asked for, two threads
// each read and count whole blocks of the lists, sharing the set.
class Counter
{
public:
    Counter(const StatisticsParams& params, const RunContext& context, StatisticsResult& result)
        : m_params(params)
        , m_context(context)
        , m_result(result)
        , m_valid(openIfAsked(params.validPath))
        , m_invalid(openIfAsked(params.invalidPath))
    {
    }

    void readAll()
    {
        if (m_valid || m_invalid)
            readInOrder();
        else
            readBlocks();
    }

    // The domains sorted, and the outputs put in place.
    void finish()
    {
        auto& domains = m_result.domains;
        domains = m_domains.counts();
        std::sort(domains.begin(), domains.end(), [](const DomainCount& a, const DomainCount& b) {
            return a.count != b.count ? a.count > b.count : a.domain < b.domain;
        });
        const std::unique_ptr<OutputFile> report = openIfAsked(m_params.reportPath);
        if (report) {
            report->write(statisticsSummaryText(m_result, "\r\n"));
            for (const auto& domain : domains)
                report->write(domainLineText(domain, m_result.validAddresses, "\r\n"));
        }
        // Every output written out before any is put in place: a write that fails (a full disk, a size limit)
        // then leaves every one of them as it was.
        OutputFile* const outputs[] = { m_valid.get(), m_invalid.get(), report.get() };
        for (OutputFile* output : outputs) {
            if (output)
                output->flush();
        }
        for (OutputFile* output : outputs) {
            if (output)
                output->close();
        }
    }

private:
    // Item by item, in order, the set filled by a thread of its own.
    void readInOrder()
    {
        DistinctCounter distinct;
        const std::int64_t total = totalSize(m_params.inputs);
        std::int64_t before = 0; // the bytes of the inputs already read
        for (const auto& path : m_params.inputs) {
            InputFile input(path);
            ItemReader reader(input, m_params.readBufferSize);
            std::string_view item;
            while (reader.next(item)) {
                take(item, distinct);
                if ((m_result.items & 0xFFF) == 0)
                    report(m_result.items, before + reader.position() - 1, total);
            }
            before += input.size();
            input.close();
        }
        m_result.distinctAddresses = distinct.count();
        report(m_result.items, before, total);
    }

    void take(std::string_view item, DistinctCounter& distinct)
    {
        ++m_result.items;
        if (item.empty()) {
            ++m_result.emptyItems;
            return;
        }
        const std::size_t at = validAddressAt(item);
        if (at == std::string_view::npos) {
            ++m_result.invalidItems;
            if (m_invalid)
                m_invalid->writeLine(item);
            return;
        }
        ++m_result.validAddresses;
        if (m_valid)
            m_valid->writeLine(item);
        distinct.add(countAddress(item, at, item, m_domains));
    }

    // Block by block on two threads; this one reports the progress after each of its blocks.
    void readBlocks()
    {
        const std::int64_t total = totalSize(m_params.inputs);
        BlockSource source(m_params.inputs, m_params.readBufferSize);
        SharedSet set;
        BlockPart mine(set);
        BlockPart other(set);
        std::atomic<std::int64_t> items { 0 };
        std::atomic<bool> abandon { false };
        std::exception_ptr otherFailure;
        const auto count = [&](BlockPart& part, bool reports) {
            BlockSource::Block block;
            while (!abandon.load(std::memory_order_relaxed) && source.next(block)) {
                const std::int64_t before = part.tally.items;
                countBlock(block, part);
                const std::int64_t done = items.fetch_add(part.tally.items - before) + part.tally.items - before;
                if (reports)
                    report(done, source.bytesRead(), total);
            }
            part.hashes.flush();
        };
        std::thread helper([&] {
            try {
                count(other, false);
            } catch (...) {
                otherFailure = std::current_exception();
                abandon = true;
            }
        });
        try {
            count(mine, true);
        } catch (...) {
            abandon = true;
            helper.join();
            throw;
        }
        helper.join();
        if (otherFailure)
            std::rethrow_exception(otherFailure);
        for (const Tally* tally : { &mine.tally, &other.tally }) {
            m_result.items += tally->items;
            m_result.emptyItems += tally->emptyItems;
            m_result.validAddresses += tally->validAddresses;
            m_result.invalidItems += tally->invalidItems;
        }
        m_domains.merge(mine.domains);
        m_domains.merge(other.domains);
        m_result.distinctAddresses = set.size();
        report(m_result.items, source.bytesRead(), total);
    }

    void report(std::int64_t items, std::int64_t done, std::int64_t total) const
    {
        m_context.count(items);
        if (total > 0)
            m_context.percent(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    }

    const StatisticsParams& m_params;
    const RunContext& m_context;
    StatisticsResult& m_result;
    std::unique_ptr<OutputFile> m_valid;
    std::unique_ptr<OutputFile> m_invalid;
    DomainTable m_domains;
};

std::string countLine(const char* label, std::int64_t value, std::string_view lineEnd)
{
    std::string line = label;
    line += '\t';
    line += std::to_string(value);
    line += lineEnd;
    return line;
}

} // namespace

std::string shareText(std::int64_t count, std::int64_t validAddresses)
{
    if (validAddresses <= 0)
        return "0.00";
    // Hundredths of a per cent, rounded half up, in integers (a count of up to 2^63 / 20,000 is exact).
    const auto hundredths = static_cast<std::int64_t>(
        (static_cast<unsigned __int128>(count) * 20000 + static_cast<unsigned __int128>(validAddresses))
        / (2 * static_cast<unsigned __int128>(validAddresses)));
    const std::int64_t fraction = hundredths % 100;
    return std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

std::string statisticsSummaryText(const StatisticsResult& result, std::string_view lineEnd)
{
    std::string text;
    text += countLine("Items", result.items, lineEnd);
    text += countLine("Empty items", result.emptyItems, lineEnd);
    text += countLine("Valid addresses", result.validAddresses, lineEnd);
    text += countLine("Invalid items", result.invalidItems, lineEnd);
    text += countLine("Distinct addresses", result.distinctAddresses, lineEnd);
    text += countLine("Duplicates", result.duplicates(), lineEnd);
    text += countLine("Domains", static_cast<std::int64_t>(result.domains.size()), lineEnd);
    text += lineEnd;
    text += kDomainHeading;
    text += lineEnd;
    return text;
}

std::string domainLineText(const DomainCount& domain, std::int64_t validAddresses, std::string_view lineEnd)
{
    std::string line = std::to_string(domain.count);
    line += '\t';
    line += shareText(domain.count, validAddresses);
    line += "%\t";
    line += domain.domain;
    line += lineEnd;
    return line;
}

StatisticsResult runStatistics(const StatisticsParams& params, const RunContext& context)
{
    StatisticsResult result;
    const std::string* blamed = &params.reportPath;
    result.error = guardedRun(blamed, [&] {
        Counter counter(params, context, result);
        counter.readAll();
        counter.finish();
    });
    if (result.error)
        result.domains.clear();
    return result;
}

} // namespace quillmark::core
