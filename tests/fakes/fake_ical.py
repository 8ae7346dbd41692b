"""A published iCalendar feed, with fault modes by path.

  GET /feed.ics        the text of --data with ETag "v1" and a Last-Modified date; 304 when If-None-Match is "v1";
                       gzip-compressed when the client accepts it
  GET /moved.ics       302 to /feed.ics
  GET /missing.ics     404
  GET /cut.ics         announces the whole text but sends half of it, then closes
  GET /stall.ics       sends the header lines and then nothing
  GET /fake/requests   the If-None-Match and If-Modified-Since of every feed request so far, as JSON
"""

import json
import threading
import time

from fake_https import FakeServer

server = FakeServer(__doc__)
server.parser.add_argument("--data", required=True)
arguments = server.parse_arguments()

LAST_MODIFIED = "Wed, 14 Jan 2026 08:00:00 GMT"
conditions = []
lock = threading.Lock()


def text():
    with open(arguments.data, "rb") as data:
        return data.read()


@server.route("GET", r"/feed\.ics")
def feed(exchange):
    with lock:
        conditions.append([exchange.headers.get("If-None-Match", ""), exchange.headers.get("If-Modified-Since", "")])
    if exchange.headers.get("If-None-Match") == '"v1"':
        exchange.send_response(304)
        exchange.send_header("ETag", '"v1"')
        exchange.end_headers()
        return
    exchange.compress = "gzip" in exchange.headers.get("Accept-Encoding", "")
    exchange.reply(200, text(), "text/calendar; charset=utf-8", {"ETag": '"v1"', "Last-Modified": LAST_MODIFIED})


@server.route("GET", r"/moved\.ics")
def moved(exchange):
    exchange.reply(302, b"", "text/plain", {"Location": "/feed.ics"})


@server.route("GET", r"/missing\.ics")
def missing(exchange):
    exchange.reply(404, b"not found\n", "text/plain")


@server.route("GET", r"/cut\.ics")
def cut(exchange):
    body = text()
    exchange.send_response(200)
    exchange.send_header("Content-Type", "text/calendar")
    exchange.send_header("Content-Length", str(len(body)))
    exchange.end_headers()
    exchange.wfile.write(body[: len(body) // 2])
    exchange.wfile.flush()
    exchange.close_connection = True


@server.route("GET", r"/stall\.ics")
def stall(exchange):
    exchange.send_response(200)
    exchange.send_header("Content-Type", "text/calendar")
    exchange.send_header("Content-Length", "1000")
    exchange.end_headers()
    exchange.wfile.flush()
    time.sleep(3600)


@server.route("GET", r"/fake/requests")
def requests(exchange):
    with lock:
        exchange.reply_json(conditions)


server.run()
