#!/usr/bin/python3
"""A loopback FTP server for tests, on pyftpdlib.

ftpserver.py --root DIR --user U --password P [--cut NAME:BYTES]... [--never-connect]

Listens on 127.0.0.1 on a free port and prints "ready PORT" once it accepts
connections. --cut makes the file NAME (its base name) end after BYTES bytes
on every download while SIZE still gives its full size: a transfer that the
server reports as complete but that broke off. --never-connect agrees to
every active data connection (PORT, EPRT) but never makes it, as a server
behind a firewall that drops its connections back to the client. Ends on SIGTERM or when its
standard input closes (the test that started it went away).
"""
import argparse
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class ShortFile:
    def __init__(self, f, limit):
        self._f = f
        self._left = limit
        self.name = f.name
        self.closed = False

    def read(self, n=-1):
        if self._left <= 0:
            return b""
        if n < 0 or n > self._left:
            n = self._left
        data = self._f.read(n)
        self._left -= len(data)
        return data

    def seek(self, *args):
        return self._f.seek(*args)

    def close(self):
        self.closed = True
        self._f.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cut", action="append", default=[])
    parser.add_argument("--never-connect", action="store_true")
    args = parser.parse_args()

    cuts = {}
    for item in args.cut:
        name, size = item.rsplit(":", 1)
        cuts[name] = int(size)

    class CuttingFS(AbstractedFS):
        def open(self, filename, mode):
            f = super().open(filename, mode)
            limit = cuts.get(os.path.basename(filename))
            if limit is not None and "r" in mode:
                return ShortFile(f, limit)
            return f

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")
    class Handler(FTPHandler):
        def ftp_PORT(self, line):
            if args.never_connect:
                self.respond("200 Active data connection established.")
            else:
                FTPHandler.ftp_PORT(self, line)

        def ftp_EPRT(self, line):
            if args.never_connect:
                self.respond("200 Active data connection established.")
            else:
                FTPHandler.ftp_EPRT(self, line)

    handler = Handler
    handler.authorizer = authorizer
    handler.abstracted_fs = CuttingFS
    handler.banner = "test server ready"
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("ready %d" % port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
