"""FTP server for the tests: pyftpdlib on a free loopback port.

Prints "port N" once the server listens, then serves until it is terminated.

  ftp_server.py --root DIR --users JSON [--fault break:N | stall:N] [--list-dots]

JSON is a list of {"user", "password", "home", "perm"}; home is relative to DIR.
A fault acts on every data connection once N bytes have gone through it:
  break  the server drops the data connection and replies 426,
  stall  the server stops reading or sending but keeps the connection open,
  mute   (N is ignored) the first upload is received whole, then the server never answers
         on that control connection again; later connections are served as usual.
--list-dots makes a folder's listing name "." and ".." first, as some servers do.
"""

import argparse
import json
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def mute_once_dtp():
    muted = []

    class MuteOnceDTPHandler(DTPHandler):
        def close(self):
            if not muted and self.receive and not self._closed:
                muted.append(True)
                self._resp = None
                DTPHandler.close(self)
                self.cmd_channel.del_channel()
                return
            DTPHandler.close(self)

    return MuteOnceDTPHandler


def faulty_dtp(kind, limit):
    if kind == "mute":
        return mute_once_dtp()

    class FaultyDTPHandler(DTPHandler):
        def _trip(self):
            if kind == "break":
                self._resp = ("426 Connection closed; transfer aborted.", logging.warning)
                self.close()
            else:
                self.del_channel()

        def handle_read(self):
            DTPHandler.handle_read(self)
            if not self._closed and self.tot_bytes_received >= limit:
                self._trip()

        handle_read_event = handle_read  # the base class binds its own under this name

        def send(self, data):
            if self.tot_bytes_sent >= limit:
                self._trip()
                return 0
            return DTPHandler.send(self, data[: max(1, limit - self.tot_bytes_sent)])

    return FaultyDTPHandler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--users", required=True)
    parser.add_argument("--fault", default="")
    parser.add_argument("--list-dots", action="store_true")
    args = parser.parse_args()

    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    for user in json.loads(args.users):
        home = os.path.join(args.root, user.get("home", ""))
        authorizer.add_user(user["user"], user["password"], home, perm=user.get("perm", "elradfmwMT"))

    handler = type("Handler", (FTPHandler,), {})
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.05  # answer a wrong password at once, not after 3 s
    if args.list_dots:
        handler.abstracted_fs = type(
            "DotsFS", (AbstractedFS,), {"listdir": lambda self, path: [".", ".."] + AbstractedFS.listdir(self, path)})
    if args.fault:
        kind, limit = args.fault.split(":")
        handler.dtp_handler = faulty_dtp(kind, int(limit))
        handler.use_sendfile = False  # sendfile() would bypass send()

    server = FTPServer(("127.0.0.1", 0), handler)
    print("port", server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
