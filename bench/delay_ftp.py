#!/usr/bin/python3
"""An FTP server that answers each command DELAY_MS late: a server far
away, for the FTP benchmark (pyftpdlib, one thread per connection).

    delay_ftp.py ROOT HOST PORT DELAY_MS
"""
import logging
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

root, host, port, delay = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]) / 1000
logging.basicConfig(level=logging.WARNING)


class Handler(FTPHandler):
    def respond(self, resp, *args, **kwargs):
        time.sleep(delay)
        super().respond(resp, *args, **kwargs)


auth = DummyAuthorizer()
auth.add_anonymous(root)
Handler.authorizer = auth
server = ThreadedFTPServer((host, port), Handler)
server.max_cons = 512
server.serve_forever()
