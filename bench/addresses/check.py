#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Addresses only mode of the four Retrieve scans on real data, against an independent reading made with
Python's standard library:

  mail     email.parser (mailbox.mbox for folders) and email.utils.getaddresses on every From and Reply-To
           header of each message;
  html     html.parser finds the mailto links (attribute values and text, references decoded by html.unescape),
           urllib.parse.unquote decodes each recipient, email.utils.parseaddr takes its address;
  bracket  email.utils.getaddresses on every piece from a "<" to the next ">" of a line;
  comma    email.utils.getaddresses on every line.

What the reading gives passes a syntax check written here with regular expressions and the ipaddress module
(the same rules as the program's check: dot-atom or quoted local part of at most 64 bytes, a domain of letter,
digit and hyphen labels or UTF-8 or an address literal, at most 254 bytes), so both sides are held to one
definition of an address and differ only in how they read the text.

Prints recall and precision per scan (counted as multisets of addresses per file) and every difference.
Run bench/addresses/fetch.sh first. Usage: check.py [--work DIR] [--cli PATH] [--show N]
"""
import argparse
import collections
import email.parser
import email.policy
import email.utils
import gzip
import html.parser
import ipaddress
import mailbox
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# --- the syntax check --------------------------------------------------------------------------------------

NONASCII = "\u0080-\U0010ffff"
ATEXT = "A-Za-z0-9!#$%&'*+/=?^_`{|}~\\-" + NONASCII
DOT_ATOM = re.compile(f"[{ATEXT}]+(?:\\.[{ATEXT}]+)*")
QUOTED = re.compile(f'"(?:[\\t\\x20\\x21\\x23-\\x5b\\x5d-\\x7e{NONASCII}]|\\\\[\\t\\x20-\\x7e{NONASCII}])*"')
LABEL = re.compile(f"[A-Za-z0-9{NONASCII}](?:[A-Za-z0-9{NONASCII}-]*[A-Za-z0-9{NONASCII}])?")
IPV4 = re.compile(r"(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})")
TAG = re.compile(r"[A-Za-z0-9-]*[A-Za-z0-9]")
DCONTENT = re.compile(r"[\x21-\x5a\x5e-\x7e]+")


def is_ipv4(text):
    m = IPV4.fullmatch(text)
    return bool(m) and all(int(part) <= 255 for part in m.groups())


def is_literal(text):
    if len(text) < 2 or text[0] != "[" or text[-1] != "]":
        return False
    content = text[1:-1]
    if is_ipv4(content):
        return True
    tag, colon, rest = content.partition(":")
    if not colon or not TAG.fullmatch(tag):
        return False
    if tag.lower() == "ipv6":
        try:
            ipaddress.IPv6Address(rest)
        except ValueError:
            return False
        return "%" not in rest
    return bool(DCONTENT.fullmatch(rest))


def is_address(address: bytes) -> bool:
    if len(address) > 254:
        return False
    try:
        text = address.decode("utf-8")
    except UnicodeDecodeError:
        return False
    m = QUOTED.match(text) if text.startswith('"') else DOT_ATOM.match(text)
    if not m or m.end() >= len(text) or text[m.end()] != "@":
        return False
    local, domain = text[: m.end()], text[m.end() + 1 :]
    if len(local.encode()) > 64 or not domain or len(domain.encode()) > 255:
        return False
    if domain.startswith("["):
        return is_literal(domain)
    return all(LABEL.fullmatch(label) and len(label.encode()) <= 63 for label in domain.split("."))


def checked(addresses):
    """The addresses (str, surrogate escapes for bytes that are no UTF-8) that pass the check, as bytes."""
    out = []
    for address in addresses:
        raw = address.encode("utf-8", "surrogateescape")
        if raw and is_address(raw):
            out.append(raw)
    return out


# --- the independent readings --------------------------------------------------------------------------------


def read_mail(path):
    with open(path, "rb") as f:
        first = f.readline()
    if first.startswith(b"From "):
        messages = list(mailbox.mbox(path, create=False))
    else:
        with open(path, "rb") as f:
            messages = [email.parser.BytesParser(policy=email.policy.compat32).parse(f)]
    found = []
    for message in messages:
        for name, value in message.raw_items():
            if name.lower() in ("from", "reply-to"):
                found += checked(addr for _, addr in email.utils.getaddresses([value]))
    return found


class MailtoLinks(html.parser.HTMLParser):
    # The end of a link in text, as the task defines it: a quote, a bracket, a blank.
    TEXT_LINK = re.compile(r"(?i)mailto:([^\s\"<>()\[\]]*)")

    def __init__(self):
        super().__init__(convert_charrefs=True)  # attribute values and text decoded by html.unescape
        self.urls = []

    def handle_starttag(self, tag, attrs):
        for _, value in attrs:
            if value and value.strip()[:7].lower() == "mailto:":
                self.urls.append(value.strip()[7:])

    handle_startendtag = handle_starttag

    def handle_data(self, data):
        self.urls += self.TEXT_LINK.findall(data)

    def handle_comment(self, data):
        self.handle_data(data)


def read_html(data: bytes):
    parser = MailtoLinks()
    parser.feed(data.decode("utf-8", "surrogateescape"))
    parser.close()
    found = []
    for url in parser.urls:
        for recipient in url.split("?", 1)[0].split(","):
            address = email.utils.parseaddr(urllib.parse.unquote(recipient, errors="surrogateescape"))[1]
            found += [a.lower() for a in checked([address])]
    return found


def text_lines(data: bytes):
    return data.decode("utf-8", "surrogateescape").replace("\r\n", "\n").replace("\r", "\n").split("\n")


def read_bracket(data: bytes):
    found = []
    for line in text_lines(data):
        for piece in re.findall(r"<[^>]*(?:>|$)", line):
            found += checked(addr for _, addr in email.utils.getaddresses([piece]))
    return found


def read_comma(data: bytes):
    found = []
    for line in text_lines(data):
        found += checked(addr for _, addr in email.utils.getaddresses([line]))
    return found


# --- the corpus ----------------------------------------------------------------------------------------------


def files_under(root, *parts, pattern):
    folder = os.path.join(root, *parts)
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if re.fullmatch(pattern, n))


def mail_corpus(root):
    files = []
    files += files_under(root, "usr/lib/python3.11/test/test_email/data", pattern=r"msg_\d+a?\.txt")
    files += files_under(root, "usr/lib/python3/dist-packages/flufl/bounce/tests/data", pattern=r".*\.txt")
    files += files_under(root, "usr/lib/python3/dist-packages/hyperkitty/tests/testdata", pattern=r".*\.txt")
    files += files_under(root, "usr/share/gocode/src/github.com/jhillyerd/enmime/testdata/mail", pattern=r".*\.raw")
    files += files_under(root, "usr/share/doc/spamassassin/examples", pattern=r"sample-.*\.txt")
    for version in sorted(os.listdir(os.path.join(root, "usr/share/emacs"))):
        files += files_under(root, "usr/share/emacs", version, "etc", pattern=r"gnus-tut\.txt")
    # The mailing-list posts that git keeps as its how-to documents: those that start with a header.
    for path in files_under(root, "usr/share/doc/git-doc/howto", pattern=r".*\.txt"):
        with open(path, "rb") as f:
            if re.match(rb"(From|Date|Subject|To|Message-ID):", f.readline()):
                files.append(path)
    return files


def html_corpus(root):
    files = []
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith((".html", ".htm")):
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    if b"mailto:" in f.read().lower():
                        files.append(path)
    return sorted(files)


def text_corpus(root, work):
    """Every copyright file and changelog, the compressed ones unpacked into work."""
    files = []
    docs = os.path.join(root, "usr/share/doc")
    for package in sorted(os.listdir(docs)):
        for name in ("copyright", "changelog.Debian.gz", "changelog.gz"):
            path = os.path.join(docs, package, name)
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            if name.endswith(".gz"):
                plain = os.path.join(work, f"{package}.{name[:-3]}")
                with gzip.open(path) as src, open(plain, "wb") as dst:
                    dst.write(src.read())
                path = plain
            files.append(path)
    return files


# --- the comparison ------------------------------------------------------------------------------------------


def run_cli(cli, mode, path, out):
    subprocess.run([cli, "retrieve", mode, path, "-o", out, "--addresses"], check=True, stdout=subprocess.DEVNULL)
    with open(out, "rb") as f:
        data = f.read()
    return data.split(b"\r\n")[:-1]


def compare(cli, mode, files, reader, work, root, show):
    out = os.path.join(work, "out.txt")
    totals = collections.Counter()
    differences = []
    for path in files:
        ours = collections.Counter(run_cli(cli, mode, path, out))
        if mode == "mail":
            theirs = collections.Counter(reader(path))
        else:
            with open(path, "rb") as f:
                theirs = collections.Counter(reader(f.read()))
        matched = ours & theirs
        totals["files"] += 1
        totals["ours"] += sum(ours.values())
        totals["theirs"] += sum(theirs.values())
        totals["matched"] += sum(matched.values())
        shown = os.path.relpath(path, root) if path.startswith(root) else os.path.basename(path)
        for address, n in (ours - theirs).items():
            differences.append((shown, "only Quillmark", address, n))
        for address, n in (theirs - ours).items():
            differences.append((shown, "only Python", address, n))
    recall = totals["matched"] / totals["theirs"] if totals["theirs"] else 1.0
    precision = totals["matched"] / totals["ours"] if totals["ours"] else 1.0
    print(f"| {mode} | {totals['files']} | {totals['theirs']} | {totals['ours']} | {totals['matched']} "
          f"| {recall * 100:.2f} % | {precision * 100:.2f} % |")
    return differences[:show] if show >= 0 else differences, len(differences)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", default="/tmp/quillmark-addresses")
    parser.add_argument("--cli", default=os.path.join(ROOT, "build/bin/quillmark-cli"))
    parser.add_argument("--show", type=int, default=-1, help="differences listed per scan (all by default)")
    args = parser.parse_args()
    root = os.path.join(args.work, "root")
    if not os.path.isdir(root):
        sys.exit(f"no data in {root}: run bench/addresses/fetch.sh first")
    with tempfile.TemporaryDirectory() as work:
        scans = [
            ("mail", mail_corpus(root), read_mail),
            ("html", html_corpus(root), read_html),
            ("bracket", text_corpus(root, work), read_bracket),
            ("comma", text_corpus(root, work), read_comma),
        ]
        print("| scan | files | Python's addresses | Quillmark's | in both | recall | precision |")
        print("|---|---|---|---|---|---|---|")
        report = []
        for mode, files, reader in scans:
            report.append((mode, *compare(args.cli, mode, files, reader, work, root, args.show)))
        for mode, differences, count in report:
            print(f"\n{mode}: {count} differences")
            for shown, side, address, n in differences:
                print(f"  {side}: {address.decode('utf-8', 'backslashreplace')}  x{n}  ({shown})")


if __name__ == "__main__":
    main()
