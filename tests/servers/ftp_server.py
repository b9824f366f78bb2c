#!/usr/bin/python3
"""FTP server for the client's tests, on 127.0.0.1 only (pyftpdlib).

usage: ftp_server.py PORT ROOT LOG [USER PASSWORD]

Each command line received is appended to LOG. SIZE of a file whose name
starts with "short-" answers 100 bytes more than the file holds, as for a
transfer cut short. One thread per connection: on one shared loop a second
connection's commands went unread at times while the first one's
active-mode data connections came and went.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

logging.basicConfig(level=logging.WARNING)
port, root, log = int(sys.argv[1]), sys.argv[2], sys.argv[3]
auth = DummyAuthorizer()
auth.add_anonymous(root, perm="elr")
if len(sys.argv) > 5:
    auth.add_user(sys.argv[4], sys.argv[5], root, perm="elr")


class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        with open(log, "a") as f:
            f.write(line + "\n")
        super().pre_process_command(line, cmd, arg)

    def ftp_SIZE(self, path):
        if os.path.basename(path).startswith("short-") and os.path.isfile(path):
            self.respond("213 %d" % (os.path.getsize(path) + 100))
            return
        return super().ftp_SIZE(path)


Handler.authorizer = auth
Handler.passive_ports = None
server = ThreadedFTPServer(("127.0.0.1", port), Handler)
server.serve_forever()
