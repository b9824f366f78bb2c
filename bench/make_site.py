#!/usr/bin/env python3
"""Writes a generated benchmark site: make_site.py FOLDER PAGES [options].

Without options: 20 folders of linked pages (3 links each within the folder,
one to the home page), a style sheet and an image. The options change the
shape; see --help. --info FILE writes the site's counts there as JSON (pages
reachable from index.html, distinct page URLs, other files).
"""
import argparse, json, os, posixpath, random, sys

FORMS = ("rel", "up", "root", "abs", "query", "frag", "bare")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("root")
    ap.add_argument("pages", type=int)
    ap.add_argument("--folders", type=int, default=20, help="page folders (pages are spread evenly)")
    ap.add_argument("--per-folder", type=int, default=0, help="pages per folder (sets --folders)")
    ap.add_argument("--links", type=int, default=3, help="links to other pages per page, besides the home link")
    ap.add_argument("--cross", type=float, default=0.0, help="share of those links that go to another folder")
    ap.add_argument("--forms", default="rel",
                    help="address forms used in turn, comma-separated: rel (relative), up (../folder/), "
                         "root (/path), abs (http://host/path), query (?v=N, a second URL of the page), "
                         "frag (#fragment), bare (with --pretty: ../folder/pN, no closing slash, which the server redirects)")
    ap.add_argument("--queries", type=int, default=1, help="distinct ?v= values of the query form")
    ap.add_argument("--dups", type=int, default=0, help="links repeated within a page")
    ap.add_argument("--nav", type=int, default=0,
                    help="a menu on every page: links to the first pages of the first folders, the same on all")
    ap.add_argument("--page-bytes", type=int, default=0, help="pad each page's text to about this size")
    ap.add_argument("--images", type=int, default=0, help="<img> per page (a pool of 50 per folder)")
    ap.add_argument("--image-bytes", type=int, default=2000)
    ap.add_argument("--css", type=int, default=1, help="style sheets per page (the shared one, then per folder)")
    ap.add_argument("--depth", type=int, default=1, help="folder levels below the root")
    ap.add_argument("--pretty", action="store_true",
                    help="each page a folder of its own (pN/index.html), linked as pN/")
    ap.add_argument("--host", default="127.0.0.1",
                    help="host[:port] of absolute links, with a scheme (https://host) when not http")
    ap.add_argument("--base", default=None, help="URL path of FOLDER (default /NAME/)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--info", help="JSON file for the site's counts")
    a = ap.parse_args()
    for f in a.forms.split(","):
        if f not in FORMS:
            sys.exit("unknown form %r (one of %s)" % (f, ", ".join(FORMS)))
    forms = a.forms.split(",")
    base = a.base or "/" + os.path.basename(os.path.normpath(a.root)) + "/"
    rng = random.Random(a.seed)
    F = max(1, a.pages // a.per_folder) if a.per_folder else a.folders
    per = a.pages // F

    def folder_path(d):
        parts = ["n%d" % ((d >> (2 * j)) % 4) for j in range(a.depth - 1)]
        return "/".join(parts + ["d%d" % d])

    paths = [folder_path(d) for d in range(F)]
    root = a.root
    os.makedirs(root, exist_ok=True)
    open(os.path.join(root, "style.css"), "w").write("body{background:url(bg.png)}\n")
    open(os.path.join(root, "bg.png"), "wb").write(b"b" * 300)
    others = 2
    with open(os.path.join(root, "index.html"), "w") as f:
        f.write('<html><head><link rel="stylesheet" href="style.css"></head><body>\n')
        for d in range(F):
            f.write('<a href="%s/%s">d%d</a>\n' % (paths[d], "p0/" if a.pretty else "p0.html", d))
        f.write("</body></html>\n")

    # Page graph for the reachable count: node = (folder, page, query value or -1).
    edges = {}
    up_root = "../" * (a.depth + (1 if a.pretty else 0))
    up_folder = "../" if a.pretty else ""

    def page_file(j):
        return ("p%d/" % j) if a.pretty else ("p%d.html" % j)
    n_cross = int(round(a.links * a.cross))
    n_local = a.links - n_cross
    form_i = 0
    pad = "text " * 100
    for d in range(F):
        fd = os.path.join(root, paths[d])
        os.makedirs(fd, exist_ok=True)
        if a.images:
            os.makedirs(os.path.join(fd, "img"), exist_ok=True)
            for k in range(min(50, per)):
                open(os.path.join(fd, "img", "i%d.png" % k), "wb").write(b"i" * a.image_bytes)
            others += min(50, per)
        for k in range(1, a.css):
            open(os.path.join(fd, "s%d.css" % k), "w").write(".c%d{color:red}\n" % k)
            others += 1
        for i in range(per):
            targets = [(d, (i * 3 + k) % per) for k in range(1, n_local + 1)]
            for k in range(n_cross):
                e = (d + 1 + rng.randrange(F - 1)) % F if F > 1 else d
                targets.append((e, (i * 3 + n_local + k + 1) % per))
            links = []
            out = []
            for (e, j) in targets:
                form = forms[form_i % len(forms)]
                form_i += 1
                q = -1
                target = "%s/%s" % (paths[e], page_file(j))
                if form == "rel":
                    href = up_folder + (page_file(j) if e == d else posixpath.relpath(target, paths[d])
                                        + ("/" if a.pretty else ""))
                elif form == "up":
                    href = up_root + target
                elif form == "root":
                    href = base + target
                elif form == "abs":
                    href = "%s%s%s" % (a.host if "://" in a.host else "http://" + a.host, base, target)
                elif form == "query":
                    q = (i + j) % a.queries
                    href = (up_root + "%s?v=%d") % (target, q)
                elif form == "bare":
                    href = up_root + target.rstrip("/")
                else:
                    href = (up_root + "%s#s%d") % (target, i % 7)
                links.append(href)
                out.append((e, j, q))
            for k in range(a.dups):
                if links:
                    links.append(links[k % len(links)])
            edges[(d, i)] = out
            link_html = "".join('<a href="%s">n</a>\n' % h for h in links)
            if a.nav:
                link_html = '<nav>%s</nav>\n' % "".join(
                    '<a href="%s%s">m</a>' % (base, "%s/%s" % (paths[k % F], page_file(k // F % per)))
                    for k in range(a.nav)) + link_html
            css = '<link rel="stylesheet" href="%sstyle.css">' % up_root
            css += "".join('<link rel="stylesheet" href="%ss%d.css">' % (up_folder, k) for k in range(1, a.css))
            imgs = "".join('<img src="%simg/i%d.png">' % (up_folder, (i + k) % 50) for k in range(a.images))
            text = pad
            if a.page_bytes > len(pad) + 300:
                text = ("text " * (a.page_bytes // 5))[: a.page_bytes - 300]
            body = ('<html><head><title>p%d</title>%s</head><body>\n'
                    '%s%s<a href="%sindex.html">home</a>\n<p>%s</p></body></html>\n') % (
                        i, css, imgs, link_html, up_root, text)
            if a.pretty:
                os.makedirs(os.path.join(fd, "p%d" % i), exist_ok=True)
                open(os.path.join(fd, "p%d" % i, "index.html"), "w").write(body)
            else:
                open(os.path.join(fd, "p%d.html" % i), "w").write(body)

    # Pages reachable from the home page; a ?v= URL is a page of its own.
    seen = set()
    stack = [(d, 0, -1) for d in range(F) if per]
    seen.update(stack)
    while stack:
        d, i, _ = stack.pop()
        for (e, j, q) in edges[(d, i)]:
            if (e, j, q) not in seen:
                seen.add((e, j, q))
                stack.append((e, j, q))
    plain = sum(1 for n in seen if n[2] < 0)
    info = {"pages": plain + 1, "page_urls": len(seen) + 1, "other_files": others,
            "folders": F, "pages_per_folder": per}
    if a.info:
        json.dump(info, open(a.info, "w"))


if __name__ == "__main__":
    main()
