#!/usr/bin/env python3
"""Reads an export back with Python's own parsers and prints what it found,
one line per item, for the export tests to compare.

  mht FILE        per part: OK|BAD <path> <bytes>   (payload equals the file)
  csv FILE DELIM  the rows as JSON lists
  sitemap FILE    per url: <loc> <lastmod>; exits 1 when a schema rule fails
  base64 FILE...  the MIME Base64 of each file (76 columns, CRLF), each
                  followed by '|'
"""
import base64
import csv
import email
import email.policy
import json
import re
import sys
import urllib.parse
import xml.etree.ElementTree as ET

NS = "http://www.sitemaps.org/schemas/sitemap/0.9"


def mht(path):
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.compat32)
    if msg.get_content_type() != "multipart/related":
        print("NOT MULTIPART", msg.get_content_type())
        return 1
    for part in msg.get_payload():
        loc = part["Content-Location"]
        assert loc.startswith("file://"), loc
        local = urllib.parse.unquote(loc[len("file://"):])
        data = part.get_payload(decode=True) or b""
        with open(local, "rb") as f:
            same = f.read() == data
        print("OK" if same else "BAD", local, len(data))
    return 0


def csv_rows(path, delim):
    with open(path, newline="", encoding="utf-8", errors="surrogateescape") as f:
        for row in csv.reader(f, delimiter="\t" if delim == "tab" else delim):
            print(json.dumps(row))
    return 0


def sitemap(path):
    root = ET.parse(path).getroot()
    if root.tag != "{%s}urlset" % NS:
        print("bad root", root.tag)
        return 1
    allowed = {"{%s}%s" % (NS, n) for n in ("loc", "lastmod", "changefreq", "priority")}
    status = 0
    for url in root:
        if url.tag != "{%s}url" % NS:
            print("bad element", url.tag)
            status = 1
            continue
        locs = url.findall("{%s}loc" % NS)
        mods = url.findall("{%s}lastmod" % NS)
        if len(locs) != 1 or len(mods) > 1 or any(c.tag not in allowed for c in url):
            print("bad url children")
            status = 1
            continue
        loc = locs[0].text or ""
        if not re.match(r"^https?://", loc) or len(loc) >= 2048:
            print("bad loc", loc)
            status = 1
        mod = mods[0].text if mods else ""
        if mods and not re.match(r"^\d{4}-\d{2}-\d{2}$", mod or ""):
            print("bad lastmod", mod)
            status = 1
        print(loc, mod)
    return status


def b64(*paths):
    for path in paths:
        with open(path, "rb") as f:
            text = base64.encodebytes(f.read()).decode().rstrip("\n")
        sys.stdout.write(text.replace("\n", "\r\n") + "|")
    return 0


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "mht":
        return mht(*args)
    if cmd == "csv":
        return csv_rows(*args)
    if cmd == "sitemap":
        return sitemap(*args)
    if cmd == "base64":
        return b64(*args)
    return 2


if __name__ == "__main__":
    sys.exit(main())
