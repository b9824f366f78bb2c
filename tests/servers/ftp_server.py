#!/usr/bin/python3
"""FTP server for the client's tests, on 127.0.0.1 only (pyftpdlib).

usage: ftp_server.py PORT ROOT [USER PASSWORD]
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.WARNING)
port, root = int(sys.argv[1]), sys.argv[2]
auth = DummyAuthorizer()
auth.add_anonymous(root, perm="elr")
if len(sys.argv) > 4:
    auth.add_user(sys.argv[3], sys.argv[4], root, perm="elr")
handler = FTPHandler
handler.authorizer = auth
handler.passive_ports = None
server = FTPServer(("127.0.0.1", port), handler)
server.serve_forever()
