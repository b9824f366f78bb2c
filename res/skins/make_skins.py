#!/usr/bin/env python3
"""Packs the skin files (.qsk) from their readable sources.

Each folder below the source folder is one skin: its "Skin.inf" and a
"pictures.txt" that draws the bitmaps, one per line:

    <member name> <width> <height> <kind> <colours and numbers...>

kinds: solid #c | vgradient #top #bottom | hgradient #left #right |
bands #c1 #c2 ... (vertical bands, left to right) | grid #back #line step

The archives hold fixed dates and a fixed order, so the same sources always
give the same bytes.
Usage: make_skins.py <source folder> <output folder>
"""
import os
import struct
import sys
import zipfile

DATE = (2020, 1, 1, 0, 0, 0)


def colour(text):
    text = text.lstrip('#')
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def pixel_rule(kind, args, w, h):
    if kind == 'solid':
        c = colour(args[0])
        return lambda x, y: c
    if kind in ('vgradient', 'hgradient'):
        a, b = colour(args[0]), colour(args[1])
        if kind == 'vgradient':
            return lambda x, y: mix(a, b, y / max(h - 1, 1))
        return lambda x, y: mix(a, b, x / max(w - 1, 1))
    if kind == 'bands':
        cs = [colour(a) for a in args]
        return lambda x, y: cs[min(x * len(cs) // w, len(cs) - 1)]
    if kind == 'grid':
        back, line, step = colour(args[0]), colour(args[1]), int(args[2])
        return lambda x, y: line if x % step == 0 or y % step == 0 else back
    raise ValueError('unknown picture kind ' + kind)


def bmp(w, h, rule):
    """A 24-bit bottom-up Windows bitmap."""
    row_size = (w * 3 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = rule(x, y)
            row += bytes((b, g, r))
        row += b'\0' * (row_size - len(row))
        rows.append(bytes(row))
    data = b''.join(rows)
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def add(archive, name, data):
    info = zipfile.ZipInfo(name, DATE)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def pack(folder, target):
    with open(os.path.join(folder, 'Skin.inf'), 'rb') as f:
        inf = f.read()
    pictures = []
    with open(os.path.join(folder, 'pictures.txt')) as f:
        for line in f:
            parts = line.split()
            if not parts or parts[0].startswith(';'):
                continue
            name, w, h, kind, args = parts[0], int(parts[1]), int(parts[2]), parts[3], parts[4:]
            pictures.append((name, bmp(w, h, pixel_rule(kind, args, w, h))))
    temp = target + '.part'
    with zipfile.ZipFile(temp, 'w') as z:
        add(z, 'Skin.inf', inf)
        for name, data in pictures:
            add(z, name, data)
    os.replace(temp, target)


def main():
    src, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for entry in sorted(os.listdir(src)):
        folder = os.path.join(src, entry)
        if os.path.isfile(os.path.join(folder, 'Skin.inf')):
            pack(folder, os.path.join(out, entry.capitalize() + '.qsk'))


if __name__ == '__main__':
    main()
