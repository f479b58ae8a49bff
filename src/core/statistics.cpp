// SPDX-License-Identifier: MIT
#include "core/statistics.h"

#include "core/address.h"
#include "core/output.h"
#include "core/scan_common.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <utility>

namespace quillmark::core {

std::optional<CheckFailure> checkStatistics(const StatisticsParams& params, const FileLookup& exists)
{
    if (params.inputs.empty())
        return CheckFailure { "Please add the lists you want to count.", kExclamation, kStatisticsTitle };
    for (const auto& input : params.inputs) {
        if (!exists(input))
            return CheckFailure { "Invalid path or file name for: \r" + input, kExclamation, kStatisticsTitle };
    }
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

// A 64-bit hash of text with its ASCII letters in lower case, eight bytes at a time.
std::uint64_t lowerCaseHash(std::string_view text)
{
    std::uint64_t h = finalMix(text.size() ^ kMultiplier2);
    const auto mix = [&h](std::uint64_t word) {
        h ^= lowerWord(word) * kMultiplier1;
        h = ((h << 31) | (h >> 33)) * kMultiplier2;
    };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        mix(word);
    }
    if (i < text.size()) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; i + k < text.size(); ++k)
            word |= std::uint64_t { static_cast<unsigned char>(text[i + k]) } << (8 * k);
        mix(word);
    }
    return finalMix(h);
}

// Zeroed 64-bit slots in memory of their own, on huge pages where the system gives them on request: a table of
// millions of slots is reached at random, and small pages would cost a page-table walk for most lookups.
class Slots
{
public:
    explicit Slots(std::size_t count)
        : m_bytes(count * sizeof(std::uint64_t))
    {
        void* memory = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        if (m_bytes >= (std::size_t { 4 } << 20))
            ::madvise(memory, m_bytes, MADV_HUGEPAGE);
        m_data = static_cast<std::uint64_t*>(memory);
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
    std::uint64_t* m_data = nullptr;
    std::size_t m_bytes = 0;
};

// The set of the distinct addresses' hashes: an open table of 64-bit slots with linear probing, at most 80 per
// cent full, doubled when it would be fuller. 0 marks a free slot, so a hash of 0 is taken as 1. A hash waits in a
// short queue, its slot fetched ahead, before it goes in: lookups of a large table then overlap instead of each
// waiting for memory in turn. size() is right once flush() has run.
class HashSet
{
public:
    void add(std::uint64_t hash)
    {
        if (hash == 0)
            hash = 1;
        __builtin_prefetch(m_slots.data() + (static_cast<std::size_t>(hash) & (m_capacity - 1)));
        std::uint64_t& waiting = m_queue[m_next++ % kQueue];
        if (m_next > kQueue)
            insert(waiting);
        waiting = hash;
    }
    void flush()
    {
        const std::size_t waiting = std::min(m_next, kQueue);
        for (std::size_t k = 0; k < waiting; ++k)
            insert(m_queue[(m_next - waiting + k) % kQueue]);
        m_next = 0;
    }
    std::int64_t size() const { return static_cast<std::int64_t>(m_size); }

private:
    static constexpr std::size_t kQueue = 16;

    void insert(std::uint64_t hash)
    {
        if ((m_size + 1) * 5 > m_capacity * 4)
            grow();
        if (place(m_slots.data(), m_capacity, hash))
            ++m_size;
    }
    static bool place(std::uint64_t* slots, std::size_t capacity, std::uint64_t hash)
    {
        std::size_t i = static_cast<std::size_t>(hash) & (capacity - 1);
        for (;;) {
            if (slots[i] == hash)
                return false;
            if (slots[i] == 0) {
                slots[i] = hash;
                return true;
            }
            i = (i + 1) & (capacity - 1);
        }
    }
    void grow()
    {
        const std::size_t capacity = m_capacity * 2;
        Slots slots(capacity);
        for (std::size_t i = 0; i < m_capacity; ++i) {
            if (m_slots.data()[i] != 0)
                place(slots.data(), capacity, m_slots.data()[i]);
        }
        m_slots = std::move(slots);
        m_capacity = capacity;
    }

    std::size_t m_capacity = 1024;
    Slots m_slots { m_capacity };
    std::size_t m_size = 0;
    std::uint64_t m_queue[kQueue] = {};
    std::size_t m_next = 0;
};

// The domains and their counts: an open table of (hash, index) over the domains in lower case, found by hash first.
class DomainTable
{
public:
    void add(std::string_view domain)
    {
        const std::uint64_t hash = lowerCaseHash(domain);
        if ((m_domains.size() + 1) * 2 > m_slots.size())
            grow();
        std::size_t i = static_cast<std::size_t>(hash) & (m_slots.size() - 1);
        for (;; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            if (slot.count == 0) {
                slot = { hash, static_cast<std::uint32_t>(m_domains.size()), 1 };
                m_domains.emplace_back(domain);
                for (char& c : m_domains.back())
                    c = asciiLower(c);
                return;
            }
            if (slot.hash == hash && sameLowered(m_domains[slot.index], domain)) {
                ++slot.count;
                return;
            }
        }
    }
    // Every domain with its count, in no order.
    std::vector<DomainCount> counts() const
    {
        std::vector<DomainCount> all;
        all.reserve(m_domains.size());
        for (const Slot& slot : m_slots) {
            if (slot.count != 0)
                all.push_back({ m_domains[slot.index], slot.count });
        }
        return all;
    }

private:
    struct Slot
    {
        std::uint64_t hash = 0;
        std::uint32_t index = 0;
        std::int64_t count = 0; // 0: a free slot
    };
    static bool sameLowered(const std::string& lowered, std::string_view domain)
    {
        if (lowered.size() != domain.size())
            return false;
        for (std::size_t k = 0; k < domain.size(); ++k) {
            if (lowered[k] != asciiLower(domain[k]))
                return false;
        }
        return true;
    }
    void grow()
    {
        std::vector<Slot> slots(std::max<std::size_t>(64, m_slots.size() * 2));
        for (const Slot& slot : m_slots) {
            if (slot.count == 0)
                continue;
            std::size_t i = static_cast<std::size_t>(slot.hash) & (slots.size() - 1);
            while (slots[i].count != 0)
                i = (i + 1) & (slots.size() - 1);
            slots[i] = slot;
        }
        m_slots = std::move(slots);
    }

    std::vector<Slot> m_slots;
    std::vector<std::string> m_domains;
};

std::int64_t totalSize(const std::vector<std::string>& paths)
{
    std::int64_t total = 0;
    for (const auto& path : paths) {
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += info.st_size;
    }
    return total;
}

std::unique_ptr<OutputFile> openIfAsked(const std::string& path)
{
    return path.empty() ? nullptr : std::make_unique<OutputFile>(path);
}

// One pass over the lists: the counts, the hash set and the domain table.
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
        const std::int64_t total = totalSize(m_params.inputs);
        std::int64_t before = 0; // the bytes of the inputs already read
        for (const auto& path : m_params.inputs) {
            InputFile input(path);
            ItemReader reader(input, m_params.readBufferSize);
            std::string_view item;
            while (reader.next(item)) {
                take(item);
                if ((m_result.items & 0xFFF) == 0)
                    report(before + reader.position() - 1, total);
            }
            before += input.size();
            input.close();
        }
        report(before, total);
    }

    // The domains sorted, and the outputs put in place.
    void finish()
    {
        m_distinct.flush();
        m_result.distinctAddresses = m_distinct.size();
        auto& domains = m_result.domains;
        domains = m_domains.counts();
        std::sort(domains.begin(), domains.end(), [](const DomainCount& a, const DomainCount& b) {
            return a.count != b.count ? a.count > b.count : a.domain < b.domain;
        });
        if (!m_params.reportPath.empty()) {
            OutputFile report(m_params.reportPath);
            report.write(statisticsSummaryText(m_result, "\r\n"));
            for (const auto& domain : domains)
                report.write(domainLineText(domain, m_result.validAddresses, "\r\n"));
            report.close();
        }
        if (m_valid)
            m_valid->close();
        if (m_invalid)
            m_invalid->close();
    }

private:
    void take(std::string_view item)
    {
        ++m_result.items;
        if (item.empty()) {
            ++m_result.emptyItems;
            return;
        }
        if (!isValidAddress(item)) {
            ++m_result.invalidItems;
            if (m_invalid)
                m_invalid->writeLine(item);
            return;
        }
        ++m_result.validAddresses;
        if (m_valid)
            m_valid->writeLine(item);
        m_distinct.add(lowerCaseHash(item));
        m_domains.add(addressDomain(item));
    }

    void report(std::int64_t done, std::int64_t total) const
    {
        m_context.count(m_result.items);
        if (total > 0)
            m_context.percent(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    }

    const StatisticsParams& m_params;
    const RunContext& m_context;
    StatisticsResult& m_result;
    std::unique_ptr<OutputFile> m_valid;
    std::unique_ptr<OutputFile> m_invalid;
    HashSet m_distinct;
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
