"""Base of the fake HTTPS servers the tests start (standard library only).

A script builds a FakeServer, registers routes and calls run():

    server = FakeServer("what it fakes")
    server.parser.add_argument("--mode")          # its own options, if any
    @server.route("GET", r"/items/(\\w+)")
    def item(exchange):
        exchange.reply_json({"id": exchange.match.group(1)})
    server.run()

run() serves over TLS on 127.0.0.1 with --cert/--key on --port (0: a free one), prints "PORT <n>" as the first line
of standard output once it listens, and ends when its standard input closes, so a server never outlives the test
process that started it.
"""

import argparse
import gzip
import json
import re
import ssl
import sys
import threading
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


class Exchange(BaseHTTPRequestHandler):
    """One request and its answer. A handler reads method, url_path, query, headers, body and match (the route's
    regular expression match) and answers with one of the reply methods."""

    protocol_version = "HTTP/1.1"

    def setup(self):
        self.request.do_handshake()  # here, in the request's own thread, so a stalled client holds up no other
        super().setup()

    def log_message(self, format, *args):  # the test output stays readable
        pass

    def _dispatch(self):
        url = urlsplit(self.path)
        self.method = self.command
        self.url_path = url.path
        self.query = {name: values[-1] for name, values in parse_qs(url.query, keep_blank_values=True).items()}
        length = int(self.headers.get("Content-Length", 0))
        self.body = self.rfile.read(length) if length > 0 else b""
        handler, self.match, path_known = self.server.find_route(self.command, url.path)
        if handler is not None:
            handler(self)
        elif path_known:
            self.reply_text("method not allowed\n", HTTPStatus.METHOD_NOT_ALLOWED)
        else:
            self.reply_text("not found\n", HTTPStatus.NOT_FOUND)

    do_GET = do_HEAD = do_POST = do_PUT = do_PATCH = do_DELETE = do_OPTIONS = do_PROPFIND = do_REPORT = _dispatch

    compress = False  # a handler sets it to answer gzip-compressed
    sent_bytes = 0  # the body bytes of the answer as they went out

    def reply(self, status, body=b"", content_type="application/octet-stream", headers=None):
        """Answers with a status, a body and extra header lines (a dict or a list of pairs). A HEAD request gets the
        header lines of the same answer without its body."""
        if self.compress:
            body = gzip.compress(body)
        self.sent_bytes = len(body)
        self.send_response(int(status))
        self.send_header("Content-Type", content_type)
        if self.compress:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        for name, value in (headers.items() if isinstance(headers, dict) else headers or []):
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def reply_text(self, text, status=HTTPStatus.OK, headers=None):
        self.reply(status, text.encode("utf-8"), "text/plain; charset=utf-8", headers)

    def reply_json(self, value, status=HTTPStatus.OK, headers=None):
        self.reply(status, json.dumps(value).encode("utf-8"), "application/json; charset=utf-8", headers)

    def form(self):
        """The body as an application/x-www-form-urlencoded form: a dict of the last value of each field."""
        fields = parse_qs(self.body.decode("utf-8"), keep_blank_values=True)
        return {name: values[-1] for name, values in fields.items()}


class _Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, routes):
        super().__init__(address, Exchange)
        self.routes = routes

    def find_route(self, method, path):
        """(handler, match, path_known). A HEAD request falls back to the GET route of the same path."""
        path_known = False
        for wanted in (method, "GET") if method == "HEAD" else (method,):
            for route_method, pattern, handler in self.routes:
                match = pattern.fullmatch(path)
                path_known = path_known or match is not None
                if match is not None and route_method == wanted:
                    return handler, match, True
        return None, None, path_known

    def handle_error(self, request, client_address):
        # A client that gives up early (time-outs, abandoned requests, size limits) is part of the tests.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


class FakeServer:
    def __init__(self, description):
        self.parser = argparse.ArgumentParser(description=description)
        self.parser.add_argument("--port", type=int, default=0)
        self.parser.add_argument("--cert", required=True, help="server certificate (PEM)")
        self.parser.add_argument("--key", required=True, help="its private key (PEM)")
        self.routes = []
        self.arguments = None

    def route(self, method, path_pattern):
        """Registers the decorated function(exchange) for a method and a path (a regular expression that must match
        the whole path)."""
        def register(handler):
            self.routes.append((method, re.compile(path_pattern), handler))
            return handler
        return register

    def parse_arguments(self):
        """Reads the command line once; a script calls it early when its routes depend on its options."""
        if self.arguments is None:
            self.arguments = self.parser.parse_args()
        return self.arguments

    def run(self):
        arguments = self.parse_arguments()
        server = _Server(("127.0.0.1", arguments.port), self.routes)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(arguments.cert, arguments.key)
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
        threading.Thread(target=_stop_when_stdin_closes, args=(server,), daemon=True).start()
        print(f"PORT {server.server_address[1]}", flush=True)
        sys.stdout = sys.stderr  # the starter stops reading after the port line
        server.serve_forever()


def _stop_when_stdin_closes(server):
    sys.stdin.buffer.read()
    server.shutdown()
