// SPDX-License-Identifier: MIT
#include "cli/Cli.h"
#include "core/digest.h"
#include "core/text.h"

#include <ostream>

namespace quillmark::cli {

// Declares the hash command's required input and output and three digest flags, and returns a
// runner that turns the flags into a DigestKind, checks, hashes with a bar and prints the count
// and time.
Runner setupHash(Options& options)
{
    // Keeps the three flags beside the parameters because the digest kind is chosen only at run
    // time, after parsing has set them.
    struct Chosen
    {
        core::HashParams params;
        bool md5 = false;
        bool sha1 = false;
        bool sha256 = false;
    };
    auto chosen = std::make_shared<Chosen>();
    options.add("FILE", chosen->params.inputPath, "The list, read item by item (- for standard input)")
        .dashIsStandardInput()
        .required();
    options.add("-o,--output", chosen->params.outputPath, "The digests, created anew (- for standard output)")
        .dashIsStandardOutput()
        .required();
    options.flag("--md5", chosen->md5, "MD5 digests (32 hexadecimal digits)");
    options.flag("--sha1", chosen->sha1, "SHA-1 digests (40 hexadecimal digits)");
    options.flag("--sha256", chosen->sha256, "SHA-256 digests (64 hexadecimal digits; the default)");
    options.footer("Writes the digest of every address of FILE, trimmed of blanks and with its letters A to Z "
                   "lowered, in lower-case hexadecimal, one per line, ended CR LF. A remove list made of such "
                   "digests is matched by digest.");
    return [chosen](const Context& given) {
        const Context context = given.forOutput(chosen->params.outputPath);
        // Each flag counts 1, so --md5 --sha256 sums to 2 and is refused with kExitUsage; zero or
        // one flag passes.
        if (int(chosen->md5) + int(chosen->sha1) + int(chosen->sha256) > 1)
            return context.refuse(
                { "Choose one of --md5, --sha1 and --sha256.", core::kExclamation, core::kHashTitle, "" });
        // --sha256 alone, or no flag at all, leaves params.kind as HashParams starts it.
        if (chosen->md5)
            chosen->params.kind = core::DigestKind::Md5;
        else if (chosen->sha1)
            chosen->params.kind = core::DigestKind::Sha1;
        if (auto failure = core::checkHash(chosen->params, isReadableInput))
            return context.refuse(*failure);
        const Stopwatch stopwatch;
        TerminalProgress progress(context, "Hashing");
        const core::HashResult result = core::runHash(chosen->params, progress);
        progress.finish();
        if (result.error)
            return context.fail(core::kHashTitle, *result.error);
        // The caption names the kind actually used, e.g. the digest name of Md5 when --md5 was
        // given.
        context.out << core::digestName(chosen->params.kind) << " digests:" << core::countText(result.written) << '\n';
        context.out << "Time: " << stopwatch.elapsed() << '\n';
        return static_cast<int>(kExitOk);
    };
}

} // namespace quillmark::cli
