// SPDX-License-Identifier: MIT
#include "core/remove.h"

#include "core/digest.h"
#include "core/item_set.h"
#include "core/output.h"
#include "core/substring_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <span>
#include <vector>

namespace quillmark::core {

std::optional<CheckFailure> checkRemove(const RemoveParams& params, const FileLookup& exists)
{
    for (const std::string* path : { &params.listPath, &params.removePath }) {
        if (path->empty())
            return CheckFailure { "Invalid path or file name.", kExclamation, kRemoveCheckTitle, *path };
        // Designed text: the blank before the full stop is deliberate, the window's own; do not correct it.
        if (!exists(*path))
            return CheckFailure { "Invalid path or file name .", kExclamation, kRemoveCheckTitle, *path };
    }
    return checkOutputNotInput(params.newPath, { params.listPath, params.removePath }, kRemoveCheckTitle);
}

bool occursIn(std::string_view text, std::string_view item)
{
    return text.find(item) != std::string_view::npos;
}

namespace {
// Items travel in batches: the reading thread fills one, a worker decides every item of it, and the reading
// thread then counts and writes the batch in list order, so output and progress are those of a plain pass.
struct Batch
{
    std::string bytes;
    std::vector<std::size_t> ends; // end of each item in bytes
    std::vector<std::int64_t> positions; // read position after each item
    std::vector<std::uint8_t> removed; // the verdict of each non-empty item

    std::string_view item(std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return { bytes.data() + begin, ends[i] - begin };
    }
};

constexpr std::size_t kBatchItems = 16384;

// The remove list's phase on the bar: reading it takes the first twentieth (a list read from disk, not from the
// cache), indexing it the rest.
constexpr double kReadingShare = 5.0;
constexpr std::size_t kReadChunk = std::size_t(1) << 22;

// The remove list's text, in memory that the index reads at random places (see allocateScattered).
class RemoveText
{
public:
    explicit RemoveText(std::size_t capacity) { reserve(capacity); }

    char* data() { return m_bytes.get(); }
    std::string_view view() const { return { m_bytes.get(), m_size }; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    void resize(std::size_t size) { m_size = size; } // within the capacity
    void append(const char* bytes, std::size_t count)
    {
        if (m_size + count > m_capacity)
            reserve(std::max(m_size + count, m_capacity + m_capacity / 2));
        std::memcpy(m_bytes.get() + m_size, bytes, count);
        m_size += count;
    }

private:
    void reserve(std::size_t capacity)
    {
        std::unique_ptr<char, FreeMemory> bytes(static_cast<char*>(allocateScattered(capacity)));
        if (!bytes)
            throw std::bad_alloc();
        if (m_size > 0)
            std::memcpy(bytes.get(), m_bytes.get(), m_size);
        m_bytes = std::move(bytes);
        m_capacity = capacity;
    }

    struct FreeMemory
    {
        void operator()(char* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<char, FreeMemory> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The whole remove list, read a few megabytes at a time with a percentage after each.
RemoveText readRemoveList(const std::string& path, const RunContext& context)
{
    InputFile file(path);
    RemoveText content(static_cast<std::size_t>(file.size()));
    std::size_t filled = 0;
    while (filled < content.capacity()) {
        const std::size_t got = file.read(content.data() + filled, std::min(kReadChunk, content.capacity() - filled));
        if (got == 0)
            break; // the file shrank since it was measured
        filled += got;
        context.percent(kReadingShare * static_cast<double>(filled) / static_cast<double>(content.capacity()));
    }
    content.resize(filled);
    // A file that grew, or one with no size of its own (a pipe), is read to its end.
    std::vector<char> chunk(65536);
    for (;;) {
        const std::size_t got = file.read(chunk.data(), chunk.size());
        if (got == 0)
            break;
        content.append(chunk.data(), got);
    }
    return content;
}
constexpr std::size_t kBatchesInFlight = 4;

// Decides items against the remove list, several at a time so that their memory reads overlap.
class Matcher
{
public:
    virtual ~Matcher() = default;
    // found[i] = whether items[i] is to go, for each item.
    virtual void matches(std::span<const std::string_view> items, std::span<std::uint8_t> found) const = 0;
};

// The items of a batch folded to lower case, when case is ignored, or as they are.
class FoldedItems
{
public:
    FoldedItems(std::span<const std::string_view> items, bool fold)
    {
        if (!fold) {
            m_items = items;
            return;
        }
        std::size_t bytes = 0;
        for (const std::string_view item : items)
            bytes += item.size();
        m_bytes.resize(bytes);
        m_views.reserve(items.size());
        std::size_t at = 0;
        for (const std::string_view item : items) {
            char* out = m_bytes.data() + at;
            for (std::size_t i = 0; i < item.size(); ++i)
                out[i] = foldAscii(item[i]);
            m_views.emplace_back(out, item.size());
            at += item.size();
        }
        m_items = m_views;
    }
    std::span<const std::string_view> items() const { return m_items; }

private:
    std::string m_bytes;
    std::vector<std::string_view> m_views;
    std::span<const std::string_view> m_items;
};

// The designed rule: the item occurs in the remove text (folded, when case is ignored, like the text was).
class SubstringMatcher : public Matcher
{
public:
    SubstringMatcher(RemoveText text, bool ignoreCase, const RunContext& context)
        : m_text(std::move(text))
        , m_ignoreCase(ignoreCase)
    {
        if (m_ignoreCase) {
            char* bytes = m_text.data();
            for (std::size_t i = 0; i < m_text.size(); ++i)
                bytes[i] = foldAscii(bytes[i]);
        }
        m_index = std::make_unique<SubstringIndex>(m_text.view(), SubstringIndex::Entries::Fitting,
            [&context](double built) { context.percent(kReadingShare + (100.0 - kReadingShare) * built); });
    }
    void matches(std::span<const std::string_view> items, std::span<std::uint8_t> found) const override
    {
        const FoldedItems folded(items, m_ignoreCase);
        m_index->contains(folded.items(), found);
    }

private:
    RemoveText m_text;
    bool m_ignoreCase;
    std::unique_ptr<SubstringIndex> m_index;
};

// Whole items: the item equals an item of the remove list; or, for a suppression list, the item's digest equals
// one of the list's digests.
class SetMatcher : public Matcher
{
public:
    SetMatcher(ItemSet set, bool ignoreCase, std::optional<DigestKind> digest)
        : m_set(std::move(set))
        , m_ignoreCase(ignoreCase)
        , m_digest(digest)
    {
    }
    void matches(std::span<const std::string_view> items, std::span<std::uint8_t> found) const override
    {
        if (!m_digest) {
            const FoldedItems folded(items, m_ignoreCase);
            m_set.contains(folded.items(), found);
            return;
        }
        // Each item's digest, as text, then the set asked for all of them.
        std::string digests;
        std::vector<std::size_t> ends;
        ends.reserve(items.size());
        std::string scratch;
        std::string digestText;
        for (const std::string_view item : items) {
            digests += item.empty() ? std::string_view()
                                    : hexDigest(*m_digest, normalizedAddress(item, scratch), digestText);
            ends.push_back(digests.size());
        }
        std::vector<std::string_view> views;
        views.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::size_t begin = i == 0 ? 0 : ends[i - 1];
            views.emplace_back(digests.data() + begin, ends[i] - begin);
        }
        m_set.contains(views, found);
    }

private:
    ItemSet m_set;
    bool m_ignoreCase;
    std::optional<DigestKind> m_digest;
};

// The remove list read item by item into a set (folded when case is ignored), watching whether every non-empty
// item is a digest of one kind standing alone on its line; digest then names that kind.
ItemSet readRemoveItems(const RemoveParams& params, const RunContext& context, std::optional<DigestKind>& digest)
{
    ItemSet set;
    InputFile file(params.removePath);
    set.reserve(static_cast<std::size_t>(file.size()) + 16);
    ItemReader reader(file, params.readBufferSize);
    const double length = static_cast<double>(std::max<std::int64_t>(file.size(), 1));
    std::string folded;
    std::string_view item;
    std::int64_t nextReport = 0;
    std::size_t digits = 0;
    bool digests = true;
    while (reader.next(item)) {
        if (digests && (!reader.wholeLine() || !isHexDigits(item) || (digits != 0 && item.size() != digits)))
            digests = item.empty() && reader.wholeLine();
        if (digits == 0 && !item.empty())
            digits = item.size();
        set.add(params.ignoreCase ? foldAscii(item, folded) : item);
        if (reader.position() >= nextReport) {
            context.percent(std::min(90.0, 90.0 * static_cast<double>(reader.position()) / length));
            nextReport = reader.position() + static_cast<std::int64_t>(kReadChunk);
        }
    }
    file.close();
    digest = digests ? digestKindOfDigits(digits) : std::nullopt;
    return set;
}

// The digests of a suppression list held as text, lower-cased.
ItemSet digestItems(std::string_view text)
{
    ItemSet set;
    set.reserve(text.size() + 16);
    std::size_t from = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (from < text.size()) {
        std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        set.add(line);
    }
    set.foldItems();
    return set;
}

std::unique_ptr<Matcher> makeMatcher(const RemoveParams& params, const RunContext& context)
{
    std::optional<DigestKind> digest;
    ItemSet set;
    if (params.wholeItems) {
        set = readRemoveItems(params, context, digest);
        if (digest && !params.ignoreCase)
            set.foldItems();
    } else {
        RemoveText text = readRemoveList(params.removePath, context);
        digest = digestListKind(text.view());
        if (!digest)
            return std::make_unique<SubstringMatcher>(std::move(text), params.ignoreCase, context);
        set = digestItems(text.view());
    }
    if (digest)
        context.step(&ProgressSink::readingSuppressionList, digestName(*digest));
    context.percent(90.0);
    set.index();
    context.percent(100.0);
    return std::make_unique<SetMatcher>(std::move(set), params.ignoreCase, digest);
}

// The pass over the address list once the remove list is indexed.
class RemovePass
{
public:
    RemovePass(const RemoveParams& params, const RunContext& context, const Matcher& matcher, RemoveResult& result)
        : m_params(params)
        , m_context(context)
        , m_matcher(matcher)
        , m_result(result)
        , m_output(params.newPath)
    {
    }

    // The address list's length, for the percentages.
    void setLength(std::int64_t length) { m_length = static_cast<double>(length); }

    // One item of the list, as read; position is the read position after it.
    void add(std::string_view item, std::int64_t position)
    {
        if (item.size() > m_params.batchBytes) {
            // A long item is decided here, once everything before it is written, and never copied.
            drainAll();
            std::uint8_t found = 0;
            if (!item.empty())
                m_matcher.matches(std::span(&item, 1), std::span(&found, 1));
            handle(item, found != 0, position);
            return;
        }
        if (m_batch->bytes.size() + item.size() > m_params.batchBytes)
            send();
        m_batch->bytes.append(item);
        m_batch->ends.push_back(m_batch->bytes.size());
        m_batch->positions.push_back(position);
        if (m_batch->ends.size() == kBatchItems)
            send();
    }

    // Decides and writes what is still waiting.
    void finish() { drainAll(); }
    void closeOutput() { m_output.close(); }

private:
    void handle(std::string_view item, bool removed, std::int64_t position)
    {
        if (m_result.written == m_step * 500) {
            ++m_step;
            m_context.percent(static_cast<double>(position) / m_length * 100.0);
        }
        if (item.empty())
            return;
        if (removed) {
            ++m_result.removed;
        } else {
            ++m_result.written;
            m_output.writeLine(item);
        }
    }

    void send()
    {
        if (m_batch->ends.empty())
            return;
        m_context.checkStop();
        Batch* batch = m_batch.get();
        m_inFlight.emplace_back(std::move(m_batch), std::future<void>());
        m_batch = std::make_unique<Batch>();
        m_inFlight.back().second = std::async(std::launch::async, [this, batch] { decide(*batch); });
        while (m_inFlight.size() >= kBatchesInFlight)
            drainOne();
    }

    void decide(Batch& batch) const
    {
        std::vector<std::string_view> items(batch.ends.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i] = batch.item(i);
        batch.removed.resize(items.size());
        m_matcher.matches(items, batch.removed);
        for (std::size_t i = 0; i < items.size(); ++i)
            batch.removed[i] = batch.removed[i] != 0 && !items[i].empty();
    }

    void drainOne()
    {
        m_inFlight.front().second.get();
        const Batch& done = *m_inFlight.front().first;
        for (std::size_t i = 0; i < done.ends.size(); ++i)
            handle(done.item(i), done.removed[i] != 0, done.positions[i]);
        m_inFlight.pop_front();
    }

    void drainAll()
    {
        send();
        while (!m_inFlight.empty())
            drainOne();
    }

    const RemoveParams& m_params;
    const RunContext& m_context;
    const Matcher& m_matcher;
    RemoveResult& m_result;
    double m_length = 0;
    std::int64_t m_step = 0;
    OutputFile m_output;
    std::unique_ptr<Batch> m_batch = std::make_unique<Batch>();
    // Last: on the way out, the futures wait for the workers still reading the index and their batches.
    std::deque<std::pair<std::unique_ptr<Batch>, std::future<void>>> m_inFlight;
};
} // namespace

RemoveResult runRemove(const RemoveParams& params, const RunContext& context)
{
    RemoveResult result;
    // The file named when memory or a thread cannot be had.
    const std::string* blamed = &params.removePath;
    result.error = guardedRun(blamed, [&] {
        context.step(&ProgressSink::readingRemoveList);
        const std::unique_ptr<Matcher> matcher = makeMatcher(params, context);
        context.step(&ProgressSink::readingAddressList);
        blamed = &params.newPath;
        RemovePass pass(params, context, *matcher, result); // creates the new list before the address list is opened
        InputFile list(params.listPath);
        pass.setLength(list.size());
        ItemReader reader(list, params.readBufferSize);
        std::string_view item;
        blamed = &params.listPath;
        while (reader.next(item)) {
            blamed = &params.newPath;
            pass.add(item, reader.position());
            blamed = &params.listPath;
        }
        blamed = &params.newPath;
        pass.finish();
        list.close();
        pass.closeOutput();
    });
    return result;
}

} // namespace quillmark::core
