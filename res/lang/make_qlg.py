#!/usr/bin/env python3
"""Writes a language file (.qlg) from its readable source (.lang, UTF-8).

Source lines:
  language = German           header language name
  codepage = cp1252           code page the texts are written in
  charset = 0                 character set of the dialog font record (1: keep)
  [menu 128]                  menu group; items "command id = text"
  [dialog 242]                dialog group; "caption = text", items "control id = text"
  [strings]                   string table; items "string id = text"
Texts may use \\t, \\n and \\\\; a text in double quotes keeps the spaces at
its ends. Lines starting with '#' are comments.
The output depends only on the source, so the file is reproducible.
"""
import struct
import sys

HEADER_SIZE = 256


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({'t': '\t', 'n': '\n', '\\': '\\'}.get(nxt, '\\' + nxt))
            i += 2
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def parse(path):
    meta = {'language': 'English', 'codepage': 'cp1252', 'charset': '1'}
    sections = {1: [], 2: [], 3: []}
    group = None
    with open(path, encoding='utf-8') as src:
        for number, raw in enumerate(src, 1):
            line = raw.rstrip('\n').rstrip('\r')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            if line.startswith('['):
                words = line.strip('[] ').split()
                if words[0] == 'menu':
                    group = {'id': int(words[1]), 'text': '', 'items': []}
                    sections[1].append(group)
                elif words[0] == 'dialog':
                    group = {'id': int(words[1]), 'text': '', 'items': []}
                    sections[2].append(group)
                elif words[0] == 'strings':
                    group = {'id': 0, 'text': '', 'items': []}
                    sections[3].append(group)
                else:
                    sys.exit(f'{path}:{number}: unknown section {words[0]}')
                continue
            key, sep, value = line.partition('=')
            if not sep:
                sys.exit(f'{path}:{number}: expected "key = text"')
            key, value = key.strip(), value.strip()
            if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
                value = value[1:-1]
            value = unescape(value)
            if group is None:
                meta[key] = value
            elif key == 'caption':
                group['text'] = value
            else:
                group['items'].append((int(key), value))
    return meta, sections


def build(meta, sections):
    enc = meta['codepage']
    out = bytearray(HEADER_SIZE)
    out[0:28] = b'Quarrydex Language File v1.0'
    name = meta['language'].encode(enc)[:33]
    out[30:30 + len(name)] = name
    for i in range(3):
        out[68 + i * 44 + 8] = 1
    out[112 + 8] = int(meta['charset'])

    def put(at, *values):
        struct.pack_into('<' + 'i' * len(values), out, at, *values)

    for number in (1, 2, 3):
        head = len(out)
        put(200 + (number - 1) * 4, head)
        out += bytes(16)
        groups = sections[number]
        put(head, number, 0, 0, len(out) if groups else 0)
        prev_group = 0
        prev_item = 0
        for g in groups:
            at = len(out)
            text = g['text'].encode(enc)
            out += bytes(28)
            if prev_group:
                put(prev_group + 24, at)
            out += text
            first_item = len(out) if g['items'] else 0
            put(at, number, g['id'], len(g['items']), len(text), first_item, prev_group, 0)
            prev_in_group = 0
            for item_id, value in g['items']:
                item_at = len(out)
                data = value.encode(enc)
                out += bytes(20)
                if prev_in_group:
                    put(prev_in_group + 16, item_at)
                put(item_at, number, item_id, len(data), prev_item, 0)
                out += data
                prev_in_group = item_at
                prev_item = item_at
            prev_group = at
    return bytes(out)


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: make_qlg.py source.lang output.qlg')
    meta, sections = parse(sys.argv[1])
    data = build(meta, sections)
    with open(sys.argv[2], 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
