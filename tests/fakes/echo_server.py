"""The HTTP client's test server: echoes requests, takes forms, serves byte ranges, any status, slow and large
answers."""

import re
import threading
from http import HTTPStatus

from fake_https import FakeServer

# i % 251 never lines up with a power of two, so a range shifted by any block size shows.
RESOURCE = bytes(i % 251 for i in range(10000))

server = FakeServer(__doc__)


@server.route("GET", "/echo")
@server.route("POST", "/echo")
@server.route("PUT", "/echo")
@server.route("PATCH", "/echo")
@server.route("DELETE", "/echo")
def echo(exchange):
    exchange.reply_json(
        {
            "method": exchange.method,
            "path": exchange.url_path,
            "query": exchange.query,
            "headers": [[name, value] for name, value in exchange.headers.items()],
            "body": exchange.body.decode("utf-8", errors="replace"),
        },
        headers={"X-Echo-Method": exchange.method},
    )


@server.route("POST", "/form")
def form(exchange):
    if exchange.headers.get("Content-Type") != "application/x-www-form-urlencoded":
        exchange.reply_text("form expected\n", HTTPStatus.UNSUPPORTED_MEDIA_TYPE)
        return
    exchange.reply_json({"fields": exchange.form()})


@server.route("GET", "/resource")
def resource(exchange):
    """RESOURCE, whole or one byte range ("bytes=a-b", "bytes=a-", "bytes=-n")."""
    size = len(RESOURCE)
    wanted = exchange.headers.get("Range")
    if wanted is None:
        exchange.reply(HTTPStatus.OK, RESOURCE, headers={"Accept-Ranges": "bytes"})
        return
    parts = re.fullmatch(r"bytes=(\d*)-(\d*)", wanted.strip())
    if parts is None or parts.group(1) == parts.group(2) == "":
        first, last = size, size
    elif parts.group(1) == "":
        first, last = max(0, size - int(parts.group(2))), size - 1
    else:
        first = int(parts.group(1))
        last = min(int(parts.group(2)), size - 1) if parts.group(2) else size - 1
    if first >= size or first > last:
        exchange.reply(HTTPStatus.REQUESTED_RANGE_NOT_SATISFIABLE, headers={"Content-Range": f"bytes */{size}"})
        return
    exchange.reply(HTTPStatus.PARTIAL_CONTENT, RESOURCE[first:last + 1],
                   headers={"Content-Range": f"bytes {first}-{last}/{size}", "Accept-Ranges": "bytes"})


@server.route("GET", r"/status/(\d{3})")
def status(exchange):
    """Answers with the status of the path; a redirection points at /echo."""
    code = int(exchange.match.group(1))
    headers = {"Location": "/echo"} if 300 <= code < 400 else None
    exchange.reply_text("" if code in (204, 304) else f"status {code}\n", code, headers)


@server.route("GET", "/never")
def never(exchange):
    """Takes the request and never answers."""
    threading.Event().wait()


@server.route("GET", "/bytes")
def many_bytes(exchange):
    """?size=n bytes of "x"."""
    exchange.reply(HTTPStatus.OK, b"x" * int(exchange.query.get("size", "0")))


streamed = {"sent": 0}  # the body bytes the last chunked answer got out before it ended or the client left


@server.route("GET", "/chunked")
def chunked(exchange):
    """?size=n bytes of "x" in chunks of 64 KiB, with no length announced; how many went out is kept for
    /chunked/sent."""
    size = int(exchange.query.get("size", "0"))
    exchange.send_response(HTTPStatus.OK)
    exchange.send_header("Content-Type", "text/calendar")
    exchange.send_header("Transfer-Encoding", "chunked")
    exchange.end_headers()
    streamed["sent"] = 0
    chunk = b"x" * 65536
    try:
        while streamed["sent"] < size:
            part = chunk[: size - streamed["sent"]]
            exchange.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            streamed["sent"] += len(part)
        exchange.wfile.write(b"0\r\n\r\n")
    except OSError:
        exchange.close_connection = True


@server.route("GET", "/chunked/sent")
def chunked_sent(exchange):
    exchange.reply_json(streamed)


if __name__ == "__main__":
    server.run()
