// SPDX-License-Identifier: MIT
#include "CliRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <spawn.h>
#include <sys/wait.h>

// environ is handed to posix_spawnp, so python3 gets the test's environment, PATH included.
extern char** environ;

using namespace quillmark::test;

namespace {

// Reads as eight items: two split by a comma, a quoted one whose trailing " (again)" is skipped,
// one empty line, two on a line ended by LF alone, one ended by CR alone, and a last CRLF line.
// Nothing follows the last CRLF, so no ninth empty item.
const std::string kList = "Anna@Example.COM, bob@example.com\r\n"
                          "\"anna@EXAMPLE.com\" (again)\r\n"
                          "\r\n"
                          "carl@mail.org,no address\n"
                          "x@-bad.com\r"
                          "dora@Mail.ORG\r\n";

// Derived from kList: "no address" and the hyphen-led domain are invalid. Lowercasing merges the
// two anna addresses, giving four distinct addresses and one duplicate over two domains.
const std::string kFigures = "Items\t8\nEmpty items\t1\nValid addresses\t5\nInvalid items\t2\nDistinct addresses\t4\n"
                             "Duplicates\t1\nDomains\t2\n\nCount\tShare\tDomain\n";
// Shares are taken of valid addresses: 3 of 5 gives 60.00% and 2 of 5 gives 40.00%. Domains appear
// lowercased, the largest count first.
const std::string kBothDomains = "3\t60.00%\texample.com\n2\t40.00%\tmail.org\n";

TEST(CliStats, PrintsTheFiguresAndTheTopDomainsAndWritesTheOutputs)
{
    TempDir dir;
    const auto list = dir.write("list.txt", kList);
    // Without --top and with --top 0 every domain is printed. With --top 1 only the largest is
    // printed.
    const struct
    {
        std::vector<std::string> top;
        std::string domains;
    } rows[] = {
        { {}, kBothDomains },
        { { "--top", "1" }, "3\t60.00%\texample.com\n" },
        { { "--top", "0" }, kBothDomains },
    };
    for (const auto& row : rows) {
        std::vector<std::string> arguments { "stats", "--report", dir.file("report.txt"), "--valid",
            dir.file("valid.txt"), "--invalid", dir.file("invalid.txt") };
        arguments.insert(arguments.end(), row.top.begin(), row.top.end());
        // "--" ends the options, so the list path is read as an input whatever it starts with.
        arguments.insert(arguments.end(), { "--", list });
        const auto outcome = runCli(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        // The printed figures end lines with LF, while the report file gets CRLF ends for the same
        // text.
        EXPECT_EQ(outcome.out, kFigures + row.domains);
    }
    // Valid addresses keep their letter case, their repeats and the input order. The quoted item
    // is written without its quotes.
    EXPECT_EQ(readFile(dir.file("valid.txt")),
        "Anna@Example.COM\r\nbob@example.com\r\nanna@EXAMPLE.com\r\ncarl@mail.org\r\ndora@Mail.ORG\r\n");
    EXPECT_EQ(readFile(dir.file("invalid.txt")), "no address\r\nx@-bad.com\r\n");
    EXPECT_EQ(readFile(dir.file("report.txt")),
        "Items\t8\r\nEmpty items\t1\r\nValid addresses\t5\r\nInvalid items\t2\r\nDistinct addresses\t4\r\n"
        "Duplicates\t1\r\nDomains\t2\r\n\r\nCount\tShare\tDomain\r\n3\t60.00%\texample.com\r\n"
        "2\t40.00%\tmail.org\r\n");

    // Two lists, in order; a report on standard output (of the real program) takes it, and the figures go to
    // standard error.
    const auto more = dir.write("more.txt", "eve@third.net");
    // With "--report -" the report takes standard output, so the figures move to standard error.
    // The second list adds one valid address in a new domain, so the shares become 3/6 50.00%, 2/6
    // 33.33% and 1/6 16.67%. --top 2 cuts the printed domains to two, yet the report still lists
    // all three.
    const auto outcome = runCliProgram({ "stats", "--report", "-", "--top", "2", "--", list, more });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err,
        "Items\t9\nEmpty items\t1\nValid addresses\t6\nInvalid items\t2\nDistinct addresses\t5\n"
        "Duplicates\t1\nDomains\t3\n\nCount\tShare\tDomain\n3\t50.00%\texample.com\n2\t33.33%\tmail.org\n");
    EXPECT_EQ(outcome.out,
        "Items\t9\r\nEmpty items\t1\r\nValid addresses\t6\r\nInvalid items\t2\r\nDistinct addresses\t5\r\n"
        "Duplicates\t1\r\nDomains\t3\r\n\r\nCount\tShare\tDomain\r\n3\t50.00%\texample.com\r\n"
        "2\t33.33%\tmail.org\r\n1\t16.67%\tthird.net\r\n");
}

// Every row here is refused before any work, with exit status 2, its message on standard error and
// nothing on standard output.
TEST(CliStats, FailedChecksAndRunsExitWithTheirStatus)
{
    TempDir dir;
    const auto list = dir.write("list.txt", kList);
    struct Row
    {
        std::vector<std::string> arguments;
        std::string err;
    } table[] = {
        { { "stats", "--", list, dir.file("missing") },
            "quillmark-cli: Invalid path or file name for: " + dir.file("missing") + "\n" },
        { { "stats", "--valid", list, "--", list },
            "quillmark-cli: The output file is the same file as one of the input files: " + list + "\n" },
        { { "stats", "--valid", dir.file("o"), "--invalid", dir.file("o"), "--", list },
            "quillmark-cli: The report and the lists need a file each: " + dir.file("o") + "\n" },
    };
    for (const auto& row : table) {
        const auto outcome = runCli(row.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(outcome.out, "");
    }
    // A missing list and a non-numeric --top are refused with 2 as well; their messages are not
    // compared.
    EXPECT_EQ(runCli({ "stats" }).status, 2) << "a list is required";
    EXPECT_EQ(runCli({ "stats", "--top", "x", list }).status, 2);
    // The refused runs, including the one that named the list as the valid output, left the list
    // untouched.
    EXPECT_EQ(readFile(list), kList);

    // /dev/full opens, but its writes fail with "No space left on device". That failure gives exit
    // status 1, and the figures are not printed either. The next run, without outputs, shows that
    // the same list succeeds.
    auto outcome = runCliProgram({ "stats", "--report", "/dev/full", list });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "quillmark-cli: List Statistics: /dev/full: No space left on device\n");
    EXPECT_EQ(outcome.out, "");
    outcome = runCliProgram({ "stats", list });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, kFigures + kBothDomains);
}

// The reading and the address check again, in Python, from the rules as the manual and the headers give them:
// items ended by commas and line ends, blanks dropped around unquoted items, a quoted item up to its closing quote
// or line end; a dot-atom local part of at most 64 bytes, labels of letters, digits, hyphens and UTF-8 beyond
// ASCII, or an IPv4 literal; the counts, the domains by count and name, and the shares rounded half up.
const char* const kModel = R"(
import re, sys
data = open(sys.argv[1], 'rb').read()
if data.startswith(b'\xef\xbb\xbf'):
    data = data[3:]
n = len(data)
def line_end(j):
    if j < n and data[j] == 13:
        j += 1
        if j < n and data[j] == 10:
            j += 1
    elif j < n and data[j] == 10:
        j += 1
    return j
def separator(j):
    if j < n and data[j] == 44:
        return j + 1
    return line_end(j)
def find_any(i, stops):
    while i < n and data[i] not in stops:
        i += 1
    return i
items = []
i = 0
while i < n:
    while i < n and data[i] in b' \t':
        i += 1
    if i == n:
        items.append(b'')
        break
    if data[i] == 34:
        j = find_any(i + 1, b'"\r\n')
        items.append(data[i + 1:j])
        i = separator(find_any(j + 1, b',\r\n')) if j < n and data[j] == 34 else line_end(j)
    else:
        j = find_any(i, b',\r\n')
        items.append(data[i:j].rstrip(b' \t'))
        i = separator(j)
ATEXT = set(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'*+-/=?^_`{|}~")
ALNUM = set(b'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-')
def utf8(b):
    try:
        b.decode('utf-8')
        return True
    except UnicodeDecodeError:
        return False
def dot_atom(s):
    if not s or s[:1] == b'.' or s[-1:] == b'.' or b'..' in s or not utf8(s):
        return False
    return all(c >= 128 or c in ATEXT or c == 46 for c in s)
def label(s):
    if not s or len(s) > 63 or s[:1] == b'-' or s[-1:] == b'-' or not utf8(s):
        return False
    return all(c >= 128 or c in ALNUM for c in s)
def literal(d):
    m = re.fullmatch(rb'\[([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\]', d)
    return bool(m) and all(int(g) <= 255 for g in m.groups())
def valid(a):
    at = a.find(b'@')
    if len(a) > 254 or at < 0 or at > 64 or not dot_atom(a[:at]):
        return False
    d = a[at + 1:]
    if not d or len(d) > 255:
        return False
    return literal(d) if d[:1] == b'[' else all(label(l) for l in d.split(b'.'))
empty = 0
good, bad, distinct, domains = [], [], set(), {}
for item in items:
    if not item:
        empty += 1
    elif valid(item):
        good.append(item)
        distinct.add(item.lower())
        d = item[item.find(b'@') + 1:].lower()
        domains[d] = domains.get(d, 0) + 1
    else:
        bad.append(item)
def share(c):
    h = (c * 20000 + len(good)) // (2 * len(good))
    return b'%d.%02d' % (h // 100, h % 100)
rows = [(b'Items', len(items)), (b'Empty items', empty), (b'Valid addresses', len(good)),
    (b'Invalid items', len(bad)), (b'Distinct addresses', len(distinct)),
    (b'Duplicates', len(good) - len(distinct)), (b'Domains', len(domains))]
report = b''.join(b'%s\t%d\r\n' % r for r in rows) + b'\r\nCount\tShare\tDomain\r\n'
for d, c in sorted(domains.items(), key=lambda e: (-e[1], e[0])):
    report += b'%d\t%s%%\t%s\r\n' % (c, share(c), d)
open(sys.argv[2], 'wb').write(report)
open(sys.argv[3], 'wb').write(b''.join(a + b'\r\n' for a in good))
open(sys.argv[4], 'wb').write(b''.join(a + b'\r\n' for a in bad))
)";

// Starts a program found on PATH with an argument list and waits for it: its exit status, or -1 when it could
// not be started.
int runProgram(const std::vector<std::string>& arguments)
{
    // Each pointer comes from a string in arguments, which outlives the spawn. The const_cast only
    // meets the char* array type posix_spawnp takes. The nullptr pushed next ends the array as
    // exec requires.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawnp searches PATH for argv[0]. A nonzero result means the program never started,
    // which the caller turns into a skipped test.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A failed wait, or a child ended by a signal rather than by exit, also gives -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A random item: mostly addresses from a small pool of names and domains in random letter case (so that they
// repeat), and every way an item can fail the check or be read apart.
std::string randomItem(std::mt19937& random)
{
    // Local parts the check accepts. The number appended later turns each into thousands of names,
    // and the letter case changes below make some of them repeat.
    static const std::vector<std::string> goodLocals { "anna", "Bob.Berg", "c", "d_e", "x+tag", "o'neil",
        "j\xC3\xBCrgen" };
    // Local parts that test the local-part rules, mostly refused ones, along with one of exactly
    // 64 bytes at the limit and one of 65 bytes just past it.
    static const std::vector<std::string> locals { "a..b", ".lead", "trail.", "sp ace", "qu\"ote", "(c)", "\xC3",
        "\xED\xA0\x80", "\xE0\x80\x80", "semi;colon", std::string(64, 'k'), std::string(65, 'k') };
    // Built by append: GCC 12 warns falsely about a chain of + that starts from a long std::string.
    const auto joined = [](std::initializer_list<std::string_view> parts) {
        std::string text;
        for (const auto part : parts)
            text.append(part);
        return text;
    };
    // Labels of 63 bytes, at the limit, and 64, one past. The domain built from three 63-byte
    // labels and "com" is 195 bytes long.
    const std::string label63(63, 'd'), label64(64, 'd');
    // Domains the model's label rules accept.
    static const std::vector<std::string> goodDomains { "example.com", "EXAMPLE.org", "mail.example.com" };
    // Domains around the rules: a second "@", hyphens at label ends, an underscore, empty labels,
    // IPv4 literals in and out of range or malformed, and an empty domain that leaves the item
    // ending in "@".
    static const std::vector<std::string> domains { "b\xC3\xBC"
                                                    "cher.de",
        "x.y", "localhost", "-bad.com", "bad-.com", "under_score.net", "a..b", "dot.", "[192.168.0.1]", "[256.1.1.1]",
        "[1.2.3]", "[01.002.3.4]", "[1.2.3.4", "a@b.c", joined({ label63, ".com" }), joined({ label64, ".com" }),
        joined({ label63, ".", label63, ".", label63, ".com" }), "" };
    // Draws one entry uniformly from a pool. Every pool here is non-empty, which the bounds 0 to
    // size()-1 need.
    const auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    std::uniform_int_distribution<int> percent(0, 99);
    // Three in four from the good pools, with a number that makes thousands of names.
    std::string item = percent(random) < 75
        ? pick(goodLocals) + std::to_string(std::uniform_int_distribution<int>(0, 3000)(random))
        : pick(locals);
    // Eight in a hundred items get no "@" and no domain, so they are invalid. Of the rest, six in
    // ten take a good domain.
    if (percent(random) < 92)
        item += "@" + (percent(random) < 60 ? pick(goodDomains) : pick(domains));
    // About one ASCII lowercase letter in five is raised to upper case, byte by byte. This makes
    // the same address recur in differing case for the distinct-address and domain counts, and
    // leaves bytes outside a-z alone.
    for (char& c : item) {
        if (percent(random) < 20 && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return item;
}

// Builds a list of the given number of items with fixed seed 19, so every run checks the same
// list. It starts with the three bytes the model skips at the start of a file.
std::string randomList(std::size_t items)
{
    std::mt19937 random(19);
    std::uniform_int_distribution<int> percent(0, 99);
    // The separators cover every line end, bare commas, blanks around a comma, and a doubled CRLF
    // that adds an empty item.
    static const char* const separators[] = { "\r\n", "\n", "\r", ",", ", ", " ,\t", "\r\n\r\n" };
    std::string list = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < items; ++i) {
        // The kind decides the item's shape. 0-3 gives an empty item. 4-9 gives a quoted item with
        // text after its closing quote. 10-11 gives a quote left open, which runs to the next
        // quote or line end and can swallow comma-separated items. 12-99 gives an unquoted item,
        // with leading blanks for 12-15 and trailing blanks for 12-19.
        const int kind = percent(random);
        if (kind < 4) {
            // an empty item
        } else if (kind < 12) {
            list += "\"" + randomItem(random) + (kind < 10 ? "\" after" : "");
        } else {
            list += (kind < 16 ? "  " : "") + randomItem(random) + (kind < 20 ? " \t" : "");
        }
        // The last item gets no separator, so the file ends without a line end.
        if (i + 1 < items)
            list += separators[std::uniform_int_distribution<std::size_t>(0, std::size(separators) - 1)(random)];
    }
    return list;
}

// Runs the same random list through the program and through the Python model, and compares the
// report and both item lists byte for byte.
TEST(CliStatsDifferential, AgreesWithAModelOnAHundredThousandRandomItems)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", randomList(100000));
    const std::string script = dir.write("model.py", kModel);
    // --top 0 lists every domain in the report, as the model's report does.
    const auto outcome = runCli({ "stats", "--top", "0", "--report", dir.file("report.txt"), "--valid",
        dir.file("valid.txt"), "--invalid", dir.file("invalid.txt"), "--", list });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const int model = runProgram({ "python3", script, list, dir.file("model-report.txt"), dir.file("model-valid.txt"),
        dir.file("model-invalid.txt") });
    // A python3 that cannot be started skips the test instead of failing it. A model that started
    // but exited nonzero fails the test.
    if (model == -1)
        GTEST_SKIP() << "python3 could not be started";
    ASSERT_EQ(model, 0);
    const std::string report = readFile(dir.file("report.txt"));
    EXPECT_EQ(report, readFile(dir.file("model-report.txt")));
    // EXPECT_TRUE on == reports a mismatch without printing the two large lists in full.
    EXPECT_TRUE(readFile(dir.file("valid.txt")) == readFile(dir.file("model-valid.txt")));
    EXPECT_TRUE(readFile(dir.file("invalid.txt")) == readFile(dir.file("model-invalid.txt")));
    // Without item outputs the figures come from blocks counted on two threads: the same report.
    const auto figuresOnly = runCli({ "stats", "--top", "0", "--report", dir.file("blocks-report.txt"), "--", list });
    ASSERT_EQ(figuresOnly.status, 0) << figuresOnly.err;
    EXPECT_EQ(readFile(dir.file("blocks-report.txt")), report);
    // The list exercises every figure: none of them is zero or the whole.
    for (const char* figure : { "Empty items\t", "Invalid items\t", "Duplicates\t" }) {
        const std::size_t at = report.find(figure);
        ASSERT_NE(at, std::string::npos);
        // Checks the first digit after each label. Counts carry no leading zero, so a '0' there
        // can only mean a count of zero.
        EXPECT_NE(report[at + std::string(figure).size()], '0') << figure;
    }
}

} // namespace
