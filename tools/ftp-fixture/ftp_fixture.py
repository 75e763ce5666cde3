#!/usr/bin/python3
"""An FTP server for the update announcer's tests, on 127.0.0.1 only.

Serves --root to the user "Anonymous" with --password, prints "PORT <n>" once it listens
on a free port, and appends every command it receives to --log (one line each, as
received). It ends by itself when its standard input closes (the test that started it
went) or after --lifetime seconds.

Faults, for the files named by --fault-file (every file when not given):
  --stall-after N   send N bytes, then send nothing more and keep the connection open
  --drop-after N    send N bytes, then drop the data connection (426 on the control one)
  --endless         send lines without end
  --no-greeting     accept connections and never say anything (no FTP at all)
  --cut-after N     send N bytes, then close the data and the control connection at once,
                    without a reply, as a failing network or server does (served by a
                    small FTP dialogue of its own, passive only)
"""
import argparse
import os
import socket
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer


class FaultyFile:
    """A file opened for RETR that misbehaves after a number of bytes."""

    def __init__(self, real, options):
        self._real = real
        self._options = options
        self._sent = 0
        self.name = real.name
        self.closed = False

    def read(self, size=-1):
        if size is None or size < 0:
            size = 65536
        o = self._options
        if o.endless:
            return b"Quillet|3.0|0.9|pub/CD/setup.exe\n" * max(1, size // 34)
        limit = o.stall_after if o.stall_after is not None else o.drop_after
        if limit is not None and self._sent >= limit:
            if o.stall_after is not None:
                while True:  # only this connection's thread waits; the process end stops it
                    time.sleep(3600)
            raise RuntimeError("data connection dropped on purpose")
        if limit is not None:
            size = min(size, limit - self._sent)
        data = self._real.read(size)
        self._sent += len(data)
        return data

    def close(self):
        self.closed = True
        self._real.close()

    def seek(self, *args):
        return self._real.seek(*args)


def make_handler(options, log):
    lock = threading.Lock()

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            with lock:
                log.write((cmd + (" " + arg if arg else "")).encode("utf-8", "surrogateescape") + b"\n")
                log.flush()
            return super().pre_process_command(line, cmd, arg)

        def is_faulty(self, file):
            faulty = options.endless or options.stall_after is not None or options.drop_after is not None
            return faulty and (not options.fault_file or os.path.basename(file) == options.fault_file)

        def ftp_SIZE(self, path):
            # A file that is made while it is sent has no size to tell.
            if self.is_faulty(path):
                self.respond("502 SIZE not available for this file.")
                return
            return super().ftp_SIZE(path)

        def ftp_RETR(self, file):
            if self.is_faulty(file):
                fs = self.fs
                real_open = fs.open

                def open_faulty(filename, mode):
                    return FaultyFile(real_open(filename, mode), options)

                fs.open = open_faulty
                try:
                    return super().ftp_RETR(file)
                finally:
                    fs.open = real_open
            return super().ftp_RETR(file)

    return Handler


def watch_parent(lifetime):
    def stdin_gone():
        try:
            while sys.stdin.buffer.read(1024):
                pass
        finally:
            os._exit(0)

    threading.Thread(target=stdin_gone, daemon=True).start()

    def too_old():
        time.sleep(lifetime)
        os._exit(0)

    threading.Thread(target=too_old, daemon=True).start()


def silent_server():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)  # kept open and never written to


def cut_server(options, log):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    lock = threading.Lock()
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve_cut, args=(conn, options, log, lock), daemon=True).start()


def serve_cut(conn, options, log, lock):
    root = os.path.abspath(options.root)
    data_listener = None

    def reply(text):
        conn.sendall((text + "\r\n").encode("latin-1"))

    reply("220 Fixture ready.")
    for raw in conn.makefile("rb"):
        line = raw.rstrip(b"\r\n")
        with lock:
            log.write(line + b"\n")
            log.flush()
        cmd, _, arg = line.decode("utf-8", "surrogateescape").partition(" ")
        cmd = cmd.upper()
        if cmd == "USER":
            reply("331 Password required.")
        elif cmd == "PASS":
            reply("230 Logged in." if arg == options.password else "530 Login incorrect.")
        elif cmd == "TYPE":
            reply("200 Type set.")
        elif cmd in ("EPSV", "PASV"):
            data_listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            data_listener.bind(("127.0.0.1", 0))
            data_listener.listen(1)
            port = data_listener.getsockname()[1]
            if cmd == "EPSV":
                reply("229 Entering extended passive mode (|||%d|)." % port)
            else:
                reply("227 Entering passive mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))
        elif cmd == "RETR":
            path = os.path.normpath(os.path.join(root, arg.lstrip("/")))
            if not path.startswith(root) or not os.path.isfile(path) or data_listener is None:
                reply("550 No such file.")
                continue
            with open(path, "rb") as f:
                data = f.read()
            reply("150 Opening data connection.")
            data_conn, _ = data_listener.accept()
            data_listener.close()
            data_listener = None
            cut = not options.fault_file or os.path.basename(path) == options.fault_file
            if not cut:
                data_conn.sendall(data)
                data_conn.close()
                reply("226 Transfer complete.")
                continue
            data_conn.sendall(data[: options.cut_after])
            data_conn.close()
            conn.close()
            return
        elif cmd == "QUIT":
            reply("221 Goodbye.")
            conn.close()
            return
        else:
            reply("502 Command not implemented.")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--password", default="")
    parser.add_argument("--log", default=os.devnull)
    parser.add_argument("--fault-file", default="")
    parser.add_argument("--stall-after", type=int)
    parser.add_argument("--drop-after", type=int)
    parser.add_argument("--endless", action="store_true")
    parser.add_argument("--no-greeting", action="store_true")
    parser.add_argument("--cut-after", type=int)
    parser.add_argument("--lifetime", type=float, default=120.0)
    options = parser.parse_args()

    watch_parent(options.lifetime)
    if options.no_greeting:
        silent_server()
        return

    if options.cut_after is not None:
        cut_server(options, open(options.log, "ab"))
        return

    import logging
    logging.basicConfig(level=logging.CRITICAL)

    authorizer = DummyAuthorizer()
    authorizer.add_user("Anonymous", options.password, os.path.abspath(options.root), perm="elr")
    log = open(options.log, "ab")
    handler = make_handler(options, log)
    handler.authorizer = authorizer
    handler.passive_ports = None
    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
