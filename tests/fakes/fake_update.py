"""The maker's update site: /update.json and the update archive, served from files of --data, with fault modes.

  GET  /update.json            the file update.json of --data (404 when there is none)
  HEAD /<name>.zip             the archive's size in Content-Length (--mode no-length: without it; --mode long-head:
                               1000 bytes more than the file holds)
  GET  /<name>.zip             with "Range: bytes=a-b": 206 with that range and its Content-Range; without a range the
                               whole file. Modes: ignore-range (200 and the whole file for every range), fail-after
                               (500 for ranges starting at 65536 or later), stall-after (ranges from 65536 on start an
                               answer and send nothing more), wrong-range (206 naming another range),
                               ignore-range-short (200 and the whole file but its last byte for every range)
  GET  /fake/requests          the requests received since the last such call, as JSON ([method, path, range])
  GET  /fake/agents            every User-Agent the site's requests named so far, each once, as JSON
"""

import json
import os
import re
import threading
from http import HTTPStatus

from fake_https import FakeServer

server = FakeServer(__doc__)
server.parser.add_argument("--data", required=True)
server.parser.add_argument("--mode", default="normal")

requests = []
agents = []
requests_lock = threading.Lock()


def note(exchange):
    with requests_lock:
        requests.append([exchange.method, exchange.url_path, exchange.headers.get("Range")])
        if exchange.headers.get("User-Agent") not in agents:
            agents.append(exchange.headers.get("User-Agent"))


def read(name):
    """The file's bytes, or None when there is no such file."""
    path = os.path.join(server.parse_arguments().data, name)
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def served(exchange, name, what):
    """Notes the request and gives the file's content; answers 404 naming what is missing when there is none."""
    note(exchange)
    content = read(name)
    if content is None:
        exchange.reply_text(f"no {what}\n", HTTPStatus.NOT_FOUND)
    return content


@server.route("GET", "/update.json")
def manifest(exchange):
    content = served(exchange, "update.json", "manifest")
    if content is not None:
        exchange.reply(HTTPStatus.OK, content, "application/json")


@server.route("HEAD", r"/([\w-]+\.zip)")
def archive_size(exchange):
    mode = server.parse_arguments().mode
    content = served(exchange, exchange.match.group(1), "archive")
    if content is None:
        return
    size = len(content)
    exchange.send_response(HTTPStatus.OK)
    if mode != "no-length":
        exchange.send_header("Content-Length", str(size + 1000 if mode == "long-head" else size))
    exchange.send_header("Accept-Ranges", "bytes")
    exchange.end_headers()


@server.route("GET", r"/([\w-]+\.zip)")
def archive(exchange):
    mode = server.parse_arguments().mode
    content = served(exchange, exchange.match.group(1), "archive")
    if content is None:
        return
    size = len(content)
    wanted = re.fullmatch(r"bytes=(\d+)-(\d+)", (exchange.headers.get("Range") or "").strip())
    if wanted is None or mode == "ignore-range":
        exchange.reply(HTTPStatus.OK, content)
        return
    if mode == "ignore-range-short":
        exchange.reply(HTTPStatus.OK, content[:-1])
        return
    first, last = int(wanted.group(1)), min(int(wanted.group(2)), size - 1)
    if first >= size:
        exchange.reply(HTTPStatus.REQUESTED_RANGE_NOT_SATISFIABLE, headers={"Content-Range": f"bytes */{size}"})
        return
    if first >= 65536 and mode == "fail-after":
        exchange.reply_text("failed\n", HTTPStatus.INTERNAL_SERVER_ERROR)
        return
    if first >= 65536 and mode == "stall-after":
        exchange.send_response(HTTPStatus.PARTIAL_CONTENT)
        exchange.send_header("Content-Length", str(last - first + 1))
        exchange.end_headers()
        exchange.wfile.flush()
        threading.Event().wait()
    named = f"bytes {first + 1}-{last}/{size}" if mode == "wrong-range" else f"bytes {first}-{last}/{size}"
    exchange.reply(HTTPStatus.PARTIAL_CONTENT, content[first:last + 1], headers={"Content-Range": named})


@server.route("GET", "/fake/agents")
def named_agents(exchange):
    with requests_lock:
        exchange.reply_json(list(agents))


@server.route("GET", "/fake/requests")
def received(exchange):
    with requests_lock:
        answer = list(requests)
        requests.clear()
    exchange.reply_json(answer)


if __name__ == "__main__":
    server.run()
