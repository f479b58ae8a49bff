#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The peer of hashed Remove: a Python set of the digests, and each address trimmed, lowered and hashed with
hashlib.

    hashlib_set.py DIGESTS LIST OUT
"""
import hashlib, sys
s = set(l.strip() for l in open(sys.argv[1], 'rb'))
o = open(sys.argv[3], 'wb')
for l in open(sys.argv[2], 'rb'):
    a = l.strip(b' \t\r\n')
    if a and hashlib.md5(a.lower()).hexdigest().encode() not in s:
        o.write(a + b'\r\n')
