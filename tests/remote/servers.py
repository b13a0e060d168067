"""Loopback servers for the transfer tests.

    servers.py http ROOT      serves ROOT, plus the answers under /special/
    servers.py ftp ROOT USER PASSWORD
Each binds a free port on 127.0.0.1, prints it on the first line of stdout and serves until killed.

The FTP server fails on purpose for files whose names hold these words:
    disk-full    an upload gets "452" at its end, having stored only what came in the first read
    cut-off      the connection is dropped after 64 bytes, either way, without a reply
    no-rename    renaming the file (RNFR) is refused
"""
import http.server
import os
import socketserver
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, code, body, length=None, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        path = self.path
        if path == "/special/headers.txt":
            # The request's header lines, so a test sees exactly what was sent.
            self.answer(200, str(self.headers).encode("latin-1"))
        elif path == "/special/moved.vlm":
            self.answer(302, b"moved", headers=[("Location", "/notatnik.vlm")])
        elif path == "/special/empty.vlm":
            self.answer(200, b"")
        elif path == "/special/short.vlm":
            # Announces more than it sends, then drops the connection.
            self.answer(200, b"<?xml version", length=5000)
            self.close_connection = True
        elif path in ("/special/endless.vlm", "/special/huge.vlm"):
            # Endless: no length, sent until the client gives up. Huge: announces 100 GB.
            self.send_response(200)
            if path == "/special/huge.vlm":
                self.send_header("Content-Length", str(100 * 1024 ** 3))
            self.end_headers()
            self.close_connection = True
            try:
                while True:
                    self.wfile.write(b"x" * 65536)
            except OSError:
                pass
        elif path == "/special/slow.vlm":
            import time
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            try:
                for _ in range(1000):
                    self.wfile.write(b"x" * 1000)
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
        else:
            super().do_GET()


def serve_http(root):
    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True

    handler = lambda *a, **kw: Handler(*a, directory=root, **kw)
    server = Server(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


def serve_ftp(root, user, password):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import DTPHandler, FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging

    logging.basicConfig(level=logging.CRITICAL)
    limit = 64

    class FaultyDTPHandler(DTPHandler):
        def fault(self):
            name = os.path.basename(getattr(self.file_obj, "name", "") or "")
            for word in ("disk-full", "cut-off"):
                if word in name:
                    return word
            return None

        def drop_everything(self):
            # Both connections go at once, with no reply: as if the server had been killed.
            self._resp = None
            control = self.cmd_channel
            self.close()
            control.close()

        disk_full = False

        def handle_read(self):
            if self.disk_full:
                # A full disk: what still comes is dropped, and the reply at the end says why.
                try:
                    self.recv(self.ac_in_buffer_size)
                except Exception:
                    pass
                return
            super().handle_read()
            if self._closed or self.tot_bytes_received <= limit:
                return
            fault = self.fault()
            if fault == "disk-full":
                self.disk_full = True
            elif fault == "cut-off":
                self.drop_everything()

        def handle_close(self):
            if self.disk_full and not self._closed:
                self._resp = ("452 Insufficient storage space.", logging.info)
                self.close()
            else:
                super().handle_close()

        handle_read_event = handle_read

        def send(self, data):
            if self.fault() == "cut-off":
                if self.tot_bytes_sent >= limit:
                    self.drop_everything()
                    return 0
                data = data[: limit - self.tot_bytes_sent]
            return super().send(data)

    class Handler(FTPHandler):
        dtp_handler = FaultyDTPHandler
        use_sendfile = False  # so that every byte sent passes FaultyDTPHandler.send

        def ftp_RNFR(self, path):
            if "no-rename" in os.path.basename(path):
                self.respond("502 Command not implemented.")
            else:
                super().ftp_RNFR(path)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmw")
    handler = Handler
    handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1] == "http":
        serve_http(sys.argv[2])
    else:
        serve_ftp(sys.argv[2], sys.argv[3], sys.argv[4])
