#!/usr/bin/env python3
# Writes the generated benchmark site: make_site.py FOLDER PAGES (20 folders of
# linked pages, a style sheet and an image).
import os, sys
root, pages = sys.argv[1], int(sys.argv[2])
folders = 20
per = pages // folders
os.makedirs(root, exist_ok=True)
open(os.path.join(root, "style.css"), "w").write("body{background:url(bg.png)}\n")
open(os.path.join(root, "bg.png"), "wb").write(b"b" * 300)
with open(os.path.join(root, "index.html"), "w") as f:
    f.write('<html><head><link rel="stylesheet" href="style.css"></head><body>\n')
    for d in range(folders):
        f.write('<a href="d%d/p0.html">d%d</a>\n' % (d, d))
    f.write("</body></html>\n")
for d in range(folders):
    fd = os.path.join(root, "d%d" % d)
    os.makedirs(fd, exist_ok=True)
    for i in range(per):
        links = "".join('<a href="p%d.html">n</a>\n' % ((i * 3 + k) % per) for k in range(1, 4))
        body = ('<html><head><title>p%d</title><link rel="stylesheet" href="../style.css"></head><body>\n'
                '%s<a href="../index.html">home</a>\n<p>%s</p></body></html>\n') % (i, links, "text " * 100)
        open(os.path.join(fd, "p%d.html" % i), "w").write(body)
