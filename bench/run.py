#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times each Quillmark tool (through quillmark-cli) against the tool a user would pick instead, side by side.

    bench/run.py [--data DIR] [--rounds N] [--only NAME,...] [--without PEER,...] [--markdown FILE] [--addresses N]

Each round runs the Quillmark command and then each of its peers, once each, with hyperfine; the rounds alternate
them so that all see the same state of the machine, and the ratio is taken against the fastest peer's median. For
tools that stream their input, the throughput column gives their rate as a share of reading the same files from the
page cache (cat FILE > /dev/null) and of copying them (cat FILE > OUT). Peak memory comes from one extra run under /usr/bin/time -v.
Data is generated deterministically into --data (default /tmp/quillmark-bench) the first time it is needed.
"""
import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CLI = os.path.join(ROOT, "build", "bin", "quillmark-cli")
GENERATE = os.path.join(HERE, "generate.py")


def generate(data, name, *arguments):
    path = os.path.join(data, name)
    if not os.path.exists(path):
        print("generating", name, file=sys.stderr, flush=True)
        subprocess.run([sys.executable, GENERATE, arguments[0], path + ".part", *arguments[1:]], check=True)
        os.rename(path + ".part", path)
    return path


def has_command(name):
    return subprocess.run([CLI, name, "--help"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def hyperfine_once(command, shell):
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        arguments = ["hyperfine", "--runs", "1", "--style", "none", "--export-json", report.name]
        if not shell:
            arguments.append("-N")
        arguments.append(command)
        subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL)
        with open(report.name) as handle:
            return json.load(handle)["results"][0]["mean"]


def peak_memory_mb(command, shell):
    arguments = ["/usr/bin/time", "-v"] + (["bash", "-c", command] if shell else command.split("\0"))
    finished = subprocess.run(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in finished.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1]) / 1024.0
    return float("nan")


def quote(path):
    return "'" + path.replace("'", "'\\''") + "'"


def cases(data, out, addresses):
    """Each row: its name, the quillmark-cli command it needs, and a function giving the Quillmark argument list,
    the peers as (label, shell command) pairs (the ratio is taken against the fastest), the input files for the size
    column, and whether the tool streams its input (then its rate is put beside cat's)."""
    lst = lambda: generate(data, "list.txt", "list", "--count", "10000000")
    # The remove rows read the list at the scale asked for: 10 M addresses, or 100 M with --addresses 100000000.
    if addresses == 10000000:
        big = lst
    else:
        big = lambda: generate(data, "list%d.txt" % addresses, "list", "--count", str(addresses))
    parts = lambda: [generate(data, "part%d.txt" % i, "list", "--count", "3333334", "--seed", str(i)) for i in (1, 2, 3)]
    suffix = "" if addresses == 10000000 else "-of%d" % addresses

    def remove(n):
        return generate(data, "remove%d%s.txt" % (n, suffix), "remove", "--from", big(), "--count", str(n))

    mailbox = lambda: generate(data, "mailbox.txt", "mailbox", "--megabytes", "200")
    o = os.path.join(out, "quillmark.out")
    p = os.path.join(out, "peer.out")

    def row(ours, peers, inputs, streaming=False):
        return ours, peers, inputs, streaming

    def remove_peers(n):
        # The usual ways to leave out whole lines: grep with the list as fixed patterns, an awk hash table, and
        # both lists sorted then compared (the output then comes sorted).
        a, b = os.path.join(out, "p", "list.sorted"), os.path.join(out, "p", "remove.sorted")
        # grep's status is 1 when it selects nothing (every line removed): that is no failure here.
        return [("grep", "LC_ALL=C grep -Fxv -f %s %s > %s || [ $? -eq 1 ]" % (quote(remove(n)), quote(big()), quote(p))),
                ("awk", "LC_ALL=C awk 'NR==FNR{a[$0];next} !($0 in a)' %s %s > %s"
                 % (quote(remove(n)), quote(big()), quote(p))),
                ("sort+comm", "LC_ALL=C sort -u %s -o %s && LC_ALL=C sort -u %s -o %s && LC_ALL=C comm -23 %s %s > %s"
                 % (quote(big()), quote(a), quote(remove(n)), quote(b), quote(a), quote(b), quote(p)))]

    yield ("merge", "merge", lambda: row([CLI, "merge", *parts(), "-o", o],
                                         [("cat", "cat %s > %s" % (" ".join(map(quote, parts())), quote(p)))],
                                         parts(), True))
    yield ("split", "split", lambda: row([CLI, "split", lst(), "-n", "100000", "-d", os.path.join(out, "q")],
                                         [("split", "split -l 100000 %s %s"
                                           % (quote(lst()), quote(os.path.join(out, "p", "x"))))], [lst()], True))
    yield ("extract", "extract", lambda: row([CLI, "extract", lst(), "-o", o, "-k", ".com"],
                                             [("grep", "LC_ALL=C grep -F .com %s > %s" % (quote(lst()), quote(p)))],
                                             [lst()], True))
    yield ("un-extract", "extract", lambda: row([CLI, "extract", lst(), "-o", o, "-k", ".com", "--un"],
                                                [("grep", "LC_ALL=C grep -Fv .com %s > %s" % (quote(lst()), quote(p)))],
                                                [lst()], True))
    yield ("count", "count", lambda: row([CLI, "count", lst()], [("wc", "wc -l %s" % quote(lst()))], [lst()], True))
    # List statistics read the list as count does and check, hash and tally each item: the peer is that count.
    yield ("stats", "stats", lambda: row([CLI, "stats", lst(), "--report", o],
                                         [("count", "%s count %s" % (quote(CLI), quote(lst())))], [lst()], True))
    for n in (10000, 100000, 1000000, 10000000):
        yield ("remove %d" % n, "remove", lambda n=n: row([CLI, "remove", big(), remove(n), "-o", o],
                                                          remove_peers(n), [big()], True))
    # Whole addresses against the usual peers, with remove lists up to the list's size.
    for n in (10000, 1000000, 10000000):
        yield ("remove --whole %d" % n, "remove",
               lambda n=n: row([CLI, "remove", big(), remove(n), "-o", o, "--whole"], remove_peers(n), [big()], True))
    # A suppression list of 1 M MD5 digests against a Python hashlib set of the same digests.
    digests = lambda: generate(data, "digests1000000%s.txt" % suffix, "digests", "--from", remove(1000000))
    hashlib_set = "python3 " + quote(os.path.join(HERE, "hashlib_set.py")) + " %s %s %s"
    yield ("remove md5 1000000", "remove", lambda: row([CLI, "remove", big(), digests(), "-o", o],
                                                      [("hashlib", hashlib_set % (quote(digests()), quote(big()), quote(p)))],
                                                      [big()], True))
    yield ("sort", "sort", lambda: row([CLI, "sort", lst(), "-o", o],
                                       [("sort", "LC_ALL=C sort -u %s -o %s" % (quote(lst()), quote(p))),
                                        ("sort --parallel=2", "sort -u --parallel=2 -S 40%% %s -o %s"
                                         % (quote(lst()), quote(p)))], [lst()]))
    yield ("sort --ignore-case", "sort", lambda: row([CLI, "sort", lst(), "-o", o, "--ignore-case"],
                                                     [("sort -f", "LC_ALL=C sort -f -u %s -o %s"
                                                       % (quote(lst()), quote(p)))], [lst()]))
    yield ("mail scan", "retrieve", lambda: row([CLI, "retrieve", "mail", mailbox(), "-o", o],
                                                [("grep", "LC_ALL=C grep -i -E '^(from|reply-to):' %s | cut -d' ' -f2- > %s"
                                                  % (quote(mailbox()), quote(p)))], [mailbox()]))


def cat_rates(inputs, out, rounds):
    """The limits a streaming tool is measured against: the medians of reading the inputs from the page cache
    (cat FILE > /dev/null) and of copying them (cat FILE > OUT)."""
    files = " ".join(map(quote, inputs))
    copy = os.path.join(out, "cat.out")
    read_times = [hyperfine_once("cat %s > /dev/null" % files, shell=True) for _ in range(rounds)]
    copy_times = [hyperfine_once("cat %s > %s" % (files, quote(copy)), shell=True) for _ in range(rounds)]
    if os.path.exists(copy):
        os.remove(copy)
    return statistics.median(read_times), statistics.median(copy_times)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", default="/tmp/quillmark-bench")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="", help="rows to run: a name (\"remove 10000\") or its first words (\"remove\")")
    parser.add_argument("--markdown", default="")
    parser.add_argument("--without", default="",
                        help="peers to leave out, by label (e.g. grep: grep -Fxv -f with 10 M patterns takes hours)")
    parser.add_argument("--addresses", type=int, default=10000000,
                        help="addresses in the list of the remove rows (the 10 M list of the other rows stays)")
    args = parser.parse_args()
    if not os.path.exists(CLI):
        sys.exit("build first: ./build.sh build")
    for tool in ("hyperfine", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit("missing %s: apt-get install hyperfine time" % tool)
    os.makedirs(args.data, exist_ok=True)
    wanted = [name.strip() for name in args.only.split(",") if name.strip()]
    unwanted_peers = {label.strip() for label in args.without.split(",") if label.strip()}
    rows = []
    for name, command, make in cases(args.data, args.data, args.addresses):
        if wanted and not any(name == w or name.startswith(w + " ") for w in wanted):
            continue
        if not has_command(command):
            print("skipping %s: quillmark-cli has no '%s' command" % (name, command), file=sys.stderr)
            continue
        ours, peers, inputs, streaming = make()
        peers = [peer for peer in peers if peer[0] not in unwanted_peers] or peers
        for folder in ("q", "p"):
            os.makedirs(os.path.join(args.data, folder), exist_ok=True)
        ours_command = " ".join(map(quote, ours))

        def round_once():
            return [hyperfine_once(ours_command, shell=False)] + [hyperfine_once(peer, shell=True) for _, peer in peers]

        times = [round_once()]
        if max(times[0][1:]) < 5.0:
            # Short runs: the first round only warms the page cache and the output files; time it again.
            times = [round_once()]
        for _ in range(args.rounds - 1):
            times.append(round_once())
        medians = [statistics.median(t[i] for t in times) for i in range(len(peers) + 1)]
        best = min(range(len(peers)), key=lambda i: medians[i + 1])
        memory = peak_memory_mb("\0".join(ours), shell=False)
        size = sum(os.path.getsize(path) for path in inputs) / 1e6
        limits = ""
        if streaming:
            read_s, copy_s = cat_rates(inputs, args.data, args.rounds)
            limits = "%.1f MB/s: %.0f%% of read, %.0f%% of copy" % (size / medians[0], 100.0 * read_s / medians[0],
                                                                   100.0 * copy_s / medians[0])
        peer_text = ", ".join("%s %.2f s" % (label, medians[i + 1]) for i, (label, _) in enumerate(peers))
        row = (name, size, medians[0], peer_text, medians[0] / medians[best + 1], peers[best][0], memory, limits)
        rows.append(row)
        print("%-22s %8.0f MB  quillmark %7.2f s  peers %s  ratio %5.2f (%s)  peak %7.1f MB  %s" % row, flush=True)
        for folder in ("q", "p"):
            shutil.rmtree(os.path.join(args.data, folder), ignore_errors=True)
        for leftover in ("quillmark.out", "peer.out"):
            if os.path.exists(os.path.join(args.data, leftover)):
                os.remove(os.path.join(args.data, leftover))
    lines = ["| tool | data | Quillmark median | peer medians | ratio to the fastest peer | Quillmark peak memory "
             "| throughput against cat |",
             "|---|---|---|---|---|---|---|"]
    for name, size, ours, peer_text, ratio, best, memory, limits in rows:
        lines.append("| %s | %.0f MB | %.2f s | %s | %.2f (%s) | %.0f MB | %s |"
                     % (name, size, ours, peer_text, ratio, best, memory, limits or "-"))
    machine = "%s, %d cores, Python %s" % (platform.platform(), os.cpu_count(), platform.python_version())
    table = "\n".join(lines) + "\n\nMachine: " + machine + ", rounds: %d, addresses: %d\n" % (args.rounds,
                                                                                               args.addresses)
    print()
    print(table)
    if args.markdown:
        with open(args.markdown, "w") as handle:
            handle.write(table)


if __name__ == "__main__":
    main()
