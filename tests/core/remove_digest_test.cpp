// SPDX-License-Identifier: MIT
// Suppression lists of digests: recognised only when every non-empty line is a digest of one kind, matched by the
// digest of each address trimmed and lowered. The digests are made by Python's hashlib, not by the code under test.
#include "core/digest.h"
#include "core/remove.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillmark::core;
using quillmark::test::readFile;
using quillmark::test::TempDir;

extern char** environ;

namespace {

// The digests of the addresses as python3's hashlib makes them (trimmed of blanks, ASCII letters lowered), one per
// line ended LF.
std::string pythonDigests(TempDir& dir, const std::string& algorithm, const std::vector<std::string>& addresses)
{
    const std::string script
        = "import hashlib, os, sys\n"
          "for a in sys.argv[2:]:\n"
          "    print(hashlib.new(sys.argv[1], os.fsencode(a).strip(b' \\t').lower()).hexdigest())\n";
    std::vector<std::string> arguments { "python3", "-c", script, algorithm };
    arguments.insert(arguments.end(), addresses.begin(), addresses.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string outPath = dir.file("python.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return readFile(outPath);
}

std::string upperHex(std::string text)
{
    for (char& c : text)
        c = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

struct StepRecorder : ProgressSink
{
    std::vector<std::string> names;
    void readingSuppressionList(const char* name) override { names.emplace_back(name); }
};

const std::string kList = "bob@example.org\r\nBOB@Example.ORG\r\nalice@x.org\r\n  carol@x.org\r\n\"Carol@X.org\"\r\n"
                          "dave@x.org\r\n";

TEST(RemoveDigests, Md5AndSha256ListsRemoveExactlyTheMatchingAddresses)
{
    for (const auto& [algorithm, name] : { std::pair { "md5", "MD5" }, std::pair { "sha256", "SHA-256" } }) {
        TempDir dir;
        const std::string digests = pythonDigests(dir, algorithm, { "Bob@Example.org", " carol@x.org ", "zed@y" });
        ASSERT_FALSE(digests.empty()) << "python3 made no digests";
        // One digest in upper case with blanks around it, a blank line, and line ends of both kinds.
        std::string removeList;
        std::size_t line = 0;
        for (std::size_t from = 0, end; (end = digests.find('\n', from)) != std::string::npos; from = end + 1, ++line) {
            const std::string digest = digests.substr(from, end - from);
            removeList += line == 1 ? "  " + upperHex(digest) + "\t\r\n\r\n" : digest + "\n";
        }
        for (const bool whole : { false, true }) {
            RemoveParams params { dir.write("list.txt", kList), dir.write("remove.txt", removeList),
                dir.file("new.txt") };
            params.wholeItems = whole;
            StepRecorder steps;
            const RemoveResult result = runRemove(params, steps);
            ASSERT_FALSE(result.error) << result.error->message();
            EXPECT_EQ(readFile(params.newPath), "alice@x.org\r\ndave@x.org\r\n") << algorithm << " whole " << whole;
            EXPECT_EQ(result.removed, 4);
            EXPECT_EQ(steps.names, std::vector<std::string> { name });
        }
    }
}

// Lists that are not digests of one kind, one per line, are ordinary remove lists under the chosen rule.
TEST(RemoveDigests, MixedOrMalformedDigestListsAreText)
{
    TempDir dir;
    const std::string md5 = pythonDigests(dir, "md5", { "bob@example.org" });
    const std::string sha1 = pythonDigests(dir, "sha1", { "alice@x.org" });
    ASSERT_EQ(md5.size(), 33u);
    ASSERT_EQ(sha1.size(), 41u);
    const std::string md5Digest = md5.substr(0, 32);
    const struct
    {
        const char* name;
        std::string removeList;
    } table[] = {
        { "two kinds", md5 + sha1 },
        { "a digit short", md5 + md5Digest.substr(1) + "\n" },
        { "not hexadecimal", md5 + std::string(31, '0') + "g\n" },
        { "two digests on one line", md5Digest + "," + md5Digest + "\n" },
        { "a quoted digest", "\"" + md5Digest + "\"\n" },
        { "an address among the digests", md5 + "bob@example.org\n" },
    };
    for (const auto& row : table) {
        for (const bool whole : { false, true }) {
            RemoveParams params { dir.write("list.txt", "bob@example.org\r\n" + md5Digest + "\r\n"),
                dir.write("remove.txt", row.removeList), dir.file("new.txt") };
            params.wholeItems = whole;
            StepRecorder steps;
            const RemoveResult result = runRemove(params, steps);
            ASSERT_FALSE(result.error) << result.error->message();
            EXPECT_TRUE(steps.names.empty()) << row.name;
            // As text, the digest itself is an item of the remove list and part of its text, so it goes; the
            // address goes only where the list names it.
            const bool addressListed = std::string(row.name) == "an address among the digests";
            const std::string expected = addressListed ? "" : "bob@example.org\r\n";
            EXPECT_EQ(readFile(params.newPath), expected) << row.name << " whole " << whole;
        }
    }
}

TEST(HashCommand, WritesTheDigestsPythonMakes)
{
    TempDir dir;
    const std::vector<std::string> addresses { "Bob@Example.org", "carol@x.org", "x\xC3\x89@y" };
    const std::string list = dir.write("list.txt", "  Bob@Example.org ,\"carol@x.org\"\r\n\r\nx\xC3\x89@y\r\n");
    for (const auto& [kind, algorithm] : { std::pair { DigestKind::Md5, "md5" }, std::pair { DigestKind::Sha1, "sha1" },
             std::pair { DigestKind::Sha256, "sha256" } }) {
        std::string expected = pythonDigests(dir, algorithm, addresses);
        ASSERT_FALSE(expected.empty());
        std::string crlf;
        for (const char c : expected)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        const HashResult result = runHash({ list, dir.file("digests.txt"), kind });
        ASSERT_FALSE(result.error) << result.error->message();
        EXPECT_EQ(readFile(dir.file("digests.txt")), crlf) << algorithm;
        EXPECT_EQ(result.written, 3);
    }
}

} // namespace
