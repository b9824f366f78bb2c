#!/usr/bin/python3
"""Scripted HTTP server for the client's odd cases, on 127.0.0.1 only.

usage: odd_http.py PORT REQUEST_LOG
Each request's line and headers are appended to REQUEST_LOG, then a blank line.
"""
import re
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BODY = bytes((i * 7) % 256 for i in range(1000))
LARGE_PERIOD = bytes((i * 7) % 251 for i in range(251))
FAILED_ONCE = set()
FAILED_LOCK = threading.Lock()
APP_POSTS = [0]


def first_time(key):
    """True the first time key is seen (thread-safe)."""
    with FAILED_LOCK:
        if key in FAILED_ONCE:
            return False
        FAILED_ONCE.add(key)
        return True


def tree_page(total, n):
    """Page n of a binary tree of total pages: links to its children, to
    the root and to an image of its own."""
    links = ['<a href="%d.html">c</a>' % c for c in (2 * n + 1, 2 * n + 2) if c < total]
    links.append('<a href="0.html">root</a><img src="%d.png">' % n)
    return ("<html><head><title>p%d</title></head><body>%s</body></html>\n" % (n, "".join(links))).encode()


CODED_PAGE = b'<html><body><a href="next.html">next</a></body></html>\n'
BOMB = []


def coded(q):
    """The body of /coded for its query: CODED_PAGE under a coding."""
    if "bomb" in q:
        # 70 MB of zeros, gzip coded (about 70 KB).
        if not BOMB:
            c = zlib.compressobj(9, zlib.DEFLATED, 31)
            BOMB.append(b"".join(c.compress(b"\0" * (1 << 20)) for _ in range(70)) + c.flush())
        return BOMB[0]
    if "plain" in q:
        return CODED_PAGE
    form = q.get("form", "gzip")
    members = int(q.get("members", "1"))
    bits = {"gzip": 31, "zlib": 15, "raw": -15}[form]
    out = b""
    for _ in range(members):
        c = zlib.compressobj(9, zlib.DEFLATED, bits)
        out += c.compress(CODED_PAGE) + c.flush()
    if "damaged" in q:
        out = out[:12] + b"\xff" * 40 + out[52:]
    return out


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def record(self, body=b""):
        with open(LOG, "ab") as f:
            f.write(self.requestline.encode() + b"\r\n")
            for k, v in self.headers.items():
                f.write(("%s: %s\r\n" % (k, v)).encode("latin-1"))
            if body:
                f.write(b"BODY:" + body + b"\r\n")
            f.write(b"\r\n")

    def send(self, code, body=b"", headers=None, length=True):
        self.send_response(code)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n)
        self.record(body)
        code = 200
        q = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        if urllib.parse.urlsplit(self.path).path == "/to":
            # A form's post answered with a redirect (303 unless ?code=).
            return self.send(int(q.get("code", ["303"])[0]), b"", {"Location": q["where"][0]})
        if "code" in q:
            code = int(q["code"][0])
        # The phone app: /app/failnth-N/ answers the N-th upload with 500.
        m = re.match(r"^/app/(?:failnth-(\d+)/)?", urllib.parse.urlsplit(self.path).path)
        if m:
            with FAILED_LOCK:
                APP_POSTS[0] += 1
                nth = APP_POSTS[0]
            if m.group(1) and int(m.group(1)) == nth:
                code = 500
        self.send(code, b"posted:" + body, {"Content-Type": "text/plain"})

    def do_GET(self):
        self.record()
        u = urllib.parse.urlsplit(self.path)
        q = {k: v[0] for k, v in urllib.parse.parse_qs(u.query).items()}
        p = u.path
        if p.startswith("/app/") and p.endswith("/status.html"):
            return self.send(200, b"<html><quarrydex_uploads>Yes</quarrydex_uploads>"
                             b"<interm_zip_uploads>yes</interm_zip_uploads></html>", {"Content-Type": "text/html"})
        if p == "/redir":
            n = int(q.get("n", "0"))
            code = int(q.get("code", "301"))
            if n <= 0:
                return self.send(200, b"done", {"Content-Type": "text/plain"})
            return self.send(code, b"", {"Location": "/redir?n=%d&code=%d" % (n - 1, code)})
        if p == "/loop":
            return self.send(301, b"", {"Location": "/loop"})
        if p == "/to":
            return self.send(int(q.get("code", "301")), b"", {"Location": q["where"]})
        if p == "/noloc":
            return self.send(302, b"")
        if p == "/body":
            headers = {"Content-Type": q.get("type", "application/octet-stream")}
            if "lm" in q:
                headers["Last-Modified"] = q["lm"]
            if "disp" in q:
                headers = {"Content-Disposition": q["disp"]}
            rng = self.headers.get("Range")
            if rng and "notmod" in q:
                self.send_response(304)
                self.end_headers()
                return
            if rng and "norange" not in q:
                start = 0 if "badrange" in q else int(rng.split("=")[1].split("-")[0])
                headers["Content-Range"] = "bytes %d-%d/%d" % (start, len(BODY) - 1, len(BODY))
                return self.send(206, BODY[start:], headers)
            return self.send(200, BODY, headers)
        if p == "/coded":
            # A body under a Content-Encoding nobody asked for (?enc=), in
            # the form ?form= (gzip, zlib, raw); ?plain sends it uncoded,
            # ?cut half of it, ?range answers a Range with a coded 206.
            body = coded(q)
            headers = {"Content-Type": q.get("type", "text/html"), "Content-Encoding": q.get("enc", "gzip")}
            rng = self.headers.get("Range")
            if rng and "range" in q:
                start = int(rng.split("=")[1].split("-")[0])
                headers["Content-Range"] = "bytes %d-%d/%d" % (start, len(body) - 1, len(body))
                return self.send(206, body, headers)
            if "cut" in q:
                self.send_response(200)
                for k, v in headers.items():
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            return self.send(200, body, headers)
        if p == "/short":
            # Announces more than it sends, then closes.
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.send_header("Content-Type", q.get("type", "application/octet-stream"))
            self.end_headers()
            self.wfile.write(BODY[:400])
            self.wfile.flush()
            self.close_connection = True
            return
        if p == "/nolen":
            self.send_response(200)
            self.send_header("Content-Type", q.get("type", "application/octet-stream"))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(BODY)
            self.close_connection = True
            return
        if p == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            try:
                for _ in range(300):
                    self.wfile.write(b"x" * 10)
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
            self.close_connection = True
            return
        if p == "/paced":
            # n bytes in blocks of k, a pause of ms milliseconds after each;
            # with nolen no Content-Length (the connection closes at the end).
            n, k = int(q.get("n", "204800")), int(q.get("k", "8192"))
            self.send_response(200)
            self.send_header("Content-Type", q.get("type", "application/octet-stream"))
            if "nolen" in q:
                self.send_header("Connection", "close")
            else:
                self.send_header("Content-Length", str(n))
            self.end_headers()
            try:
                for at in range(0, n, k):
                    self.wfile.write(b"p" * min(k, n - at))
                    self.wfile.flush()
                    time.sleep(int(q.get("ms", "20")) / 1000.0)
            except OSError:
                pass
            self.close_connection = True
            return
        if p == "/hang":
            self.send_response(200)
            self.send_header("Content-Length", q.get("len", "1000"))
            self.end_headers()
            self.wfile.flush()
            time.sleep(float(q.get("s", "20")))
            self.close_connection = True
            return
        if p == "/large":
            # ?len= bytes of (i * 7) % 251, announced unless ?nolen; a Range
            # gets the rest from its start.
            n = int(q.get("len", str(3 * 1024 * 1024)))
            body = (LARGE_PERIOD * (n // 251 + 1))[:n]
            rng = self.headers.get("Range")
            if rng:
                start = int(rng.split("=")[1].split("-")[0])
                return self.send(206, body[start:], {"Content-Type": "application/octet-stream",
                                                     "Content-Range": "bytes %d-%d/%d" % (start, n - 1, n)})
            if "nolen" in q:
                self.close_connection = True
                return self.send(200, body, {"Content-Type": "application/octet-stream",
                                             "Connection": "close"}, length=False)
            return self.send(200, body, {"Content-Type": "application/octet-stream"})
        if p == "/huge":
            # Gigabytes, with or without a length; stops when the client goes.
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if "len" in q:
                self.send_header("Content-Length", str(5 * 1024 ** 3))
            else:
                self.send_header("Connection", "close")
            self.end_headers()
            chunk = b"\0" * 65536
            try:
                for _ in range(80000):
                    self.wfile.write(chunk)
            except OSError:
                pass
            self.close_connection = True
            return
        if p.startswith("/tree/"):
            # /tree/SHAPE/N.html and N.png, SHAPE "TOTAL[-fK][-cut][-stall0][-tag]":
            # with fK every K-th page and image answers 500 (or, with cut, is
            # cut short) on its first request; with stall0 the first request
            # of 0.html gets no answer for a minute.
            parts = p.split("/")
            shape, name = parts[2], parts[3]
            total = int(re.match(r"\d+", shape).group())
            m = re.search(r"-f(\d+)", shape)
            fail = int(m.group(1)) if m else 0
            n = int(name.split(".")[0])
            if "-stall0" in shape and n == 0 and name.endswith(".html") and first_time(p):
                # The first request of the start page stalls (a run killed meanwhile).
                time.sleep(60)
                self.close_connection = True
                return
            if fail and n % fail == fail - 1 and first_time(p):
                if "-cut" in shape:
                    self.send_response(200)
                    self.send_header("Content-Length", "1000")
                    self.end_headers()
                    self.wfile.write(b"x" * 10)
                    self.wfile.flush()
                    self.close_connection = True
                    return
                return self.send(500, b"once")
            if name.endswith(".png"):
                return self.send(200, BODY, {"Content-Type": "image/png"})
            return self.send(200, tree_page(total, n), {"Content-Type": "text/html"})
        if p.startswith("/stopsite/"):
            # A page whose first link is held (no answer for a minute on its
            # first request: a run is stopped meanwhile), then a missing one.
            name = p[len("/stopsite/"):]
            if name == "index.html":
                body = ('<html><body><a href="held.html">h</a> <a href="gone.html">g</a>'
                        ' <img src="pic.png"></body></html>\n')
                return self.send(200, body.encode(), {"Content-Type": "text/html"})
            if name == "held.html":
                if first_time(p):
                    time.sleep(60)
                    self.close_connection = True
                    return
                return self.send(200, b"<html><body>held</body></html>\n", {"Content-Type": "text/html"})
            if name == "pic.png":
                return self.send(200, BODY, {"Content-Type": "image/png"})
            return self.send(404, b"not found")
        if p == "/page":
            # An HTML page linking to the addresses in ?links=a,b (comma list).
            body = "".join('<a href="%s">l</a>' % l for l in q.get("links", "").split(",") if l)
            return self.send(200, ("<html><body>%s</body></html>" % body).encode(), {"Content-Type": "text/html"})
        if p == "/trickle":
            # Two bytes a second of a long body, until the client goes.
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            try:
                for _ in range(50000):
                    self.wfile.write(b"xx")
                    self.wfile.flush()
                    time.sleep(1)
            except OSError:
                pass
            self.close_connection = True
            return
        if p == "/chunked":
            # An endless chunked body, until the client goes.
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"\0" * 65536
            try:
                while True:
                    self.wfile.write(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
            except OSError:
                pass
            self.close_connection = True
            return
        if p == "/auth401":
            return self.send(401, b"no", {"WWW-Authenticate": 'Basic realm="qx"'})
        if p == "/auth407":
            return self.send(407, b"no", {"Proxy-Authenticate": 'Basic realm="qx"'})
        if p == "/status":
            return self.send(int(q.get("code", "500")), b"status")
        if p == "/reset":
            self.close_connection = True
            self.connection.shutdown(2)
            return
        return self.send(404, b"not found")


if __name__ == "__main__":
    LOG = sys.argv[2]
    server = ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
    server.daemon_threads = True
    server.serve_forever()
