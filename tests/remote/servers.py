"""Loopback servers for the transfer tests.

    servers.py http ROOT      serves ROOT, plus the answers under /special/
    servers.py ftp ROOT USER PASSWORD
Each binds a free port on 127.0.0.1, prints it on the first line of stdout and serves until killed.
"""
import http.server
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
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging

    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmw")
    handler = FTPHandler
    handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1] == "http":
        serve_http(sys.argv[2])
    else:
        serve_ftp(sys.argv[2], sys.argv[3], sys.argv[4])
