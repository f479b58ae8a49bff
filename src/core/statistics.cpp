// SPDX-License-Identifier: MIT
#include "core/statistics.h"

#include "core/address.h"
#include "core/output.h"
#include "core/scan_common.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>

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

// A 64-bit hash of text with its ASCII letters in lower case, eight bytes at a time.
std::uint64_t lowerCaseHash(std::string_view text)
{
    std::uint64_t h = finalMix(text.size() ^ kMultiplier2);
    std::size_t i = 0;
    char chunk[8];
    while (i < text.size()) {
        const std::size_t n = std::min<std::size_t>(8, text.size() - i);
        for (std::size_t k = 0; k < 8; ++k)
            chunk[k] = k < n ? asciiLower(text[i + k]) : '\0';
        std::uint64_t word;
        std::memcpy(&word, chunk, 8);
        h ^= word * kMultiplier1;
        h = ((h << 31) | (h >> 33)) * kMultiplier2;
        i += n;
    }
    return finalMix(h);
}

// The set of the distinct addresses' hashes: an open table of 64-bit slots with linear probing, at most 80 per
// cent full, doubled when it would be fuller. 0 marks a free slot, so a hash of 0 is taken as 1.
class HashSet
{
public:
    // True when hash was not in the set yet.
    bool insert(std::uint64_t hash)
    {
        if (hash == 0)
            hash = 1;
        if ((m_size + 1) * 5 > m_capacity * 4)
            grow();
        if (!place(m_slots.get(), m_capacity, hash))
            return false;
        ++m_size;
        return true;
    }
    std::int64_t size() const { return static_cast<std::int64_t>(m_size); }

private:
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
        const std::size_t capacity = m_capacity == 0 ? 1024 : m_capacity * 2;
        auto slots = std::make_unique<std::uint64_t[]>(capacity);
        for (std::size_t i = 0; i < m_capacity; ++i) {
            if (m_slots[i] != 0)
                place(slots.get(), capacity, m_slots[i]);
        }
        m_slots = std::move(slots);
        m_capacity = capacity;
    }

    std::unique_ptr<std::uint64_t[]> m_slots;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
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
        auto& domains = m_result.domains;
        domains.reserve(m_domains.size());
        for (auto& [domain, count] : m_domains)
            domains.push_back({ domain, count });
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
        if (m_distinct.insert(lowerCaseHash(item)))
            ++m_result.distinctAddresses;
        countDomain(addressDomain(item));
    }

    void countDomain(std::string_view domain)
    {
        m_domain.assign(domain);
        for (char& c : m_domain)
            c = asciiLower(c);
        if (const auto found = m_domains.find(m_domain); found != m_domains.end())
            ++found->second;
        else
            m_domains.emplace(m_domain, 1);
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
    std::unordered_map<std::string, std::int64_t> m_domains;
    std::string m_domain; // the domain at hand in lower case, its buffer kept from one address to the next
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
