#!/bin/sh
# SPDX-License-Identifier: MIT
# Fetches the real data of the Addresses only check: Debian packages that ship mail (test corpora of mail
# parsers, bounce messages from real mail servers, a newsreader's tutorial folder, mailing-list posts kept as
# documentation), HTML documentation, and copyright files and changelogs. Nothing of it is kept in the
# repository: the packages are downloaded with apt-get and unpacked into WORK (default /tmp/quillmark-addresses).
# Usage: fetch.sh [WORK]
set -eu
work=${1:-/tmp/quillmark-addresses}
mkdir -p "$work/debs" "$work/root"
cd "$work/debs"

# Mail: one message per file, or mbox folders.
mail="libpython3.11-testsuite python3-flufl.bounce python3-django-hyperkitty golang-github-jhillyerd-enmime-dev
emacs-common git-doc spamassassin"
# HTML documentation with mailto links.
html="python3.11-doc debian-reference-en developers-reference debian-faq exim4-doc-html apache2-doc
libboost1.74-doc"
# Packages with long copyright files and changelogs, many of them mail programs.
text="coreutils bash dpkg apt openssl curl vim-common tar sed grep gzip xz-utils zlib1g git perl-base
python3.11-minimal util-linux findutils diffutils less nano wget rsync openssh-client gnupg file bzip2 make
sqlite3 libxml2 libpng16-16 fontconfig-config mutt procmail fetchmail exim4-base postfix mailman3 dovecot-core
bsd-mailx"

if ! apt-cache show coreutils >/dev/null 2>&1; then
    apt-get update
fi
# apt-get download runs as the _apt user where it can; the folder must be writable by it.
chmod 777 "$work/debs" 2>/dev/null || true
apt-get download $mail $html $text
for deb in *.deb; do
    dpkg-deb -x "$deb" "$work/root"
done
echo "unpacked $(ls *.deb | wc -l) packages into $work/root"
