"""A CalDAV server without sync-collection, for the getctag and ETag way of finding changes: one calendar /cal/ whose
members the test changes through /fake/ routes, and the requests it saw. With --busy N it answers its first N
requests 503 with Retry-After: 120."""

import html
import json
import re
import threading
from http import HTTPStatus

from fake_https import FakeServer

server = FakeServer(__doc__)
server.parser.add_argument("--busy", type=int, default=0)
lock = threading.Lock()
members = {}  # name -> (etag, text)
state = {"ctag": 1, "busy": 0}
requests = []


def calendar(uid, title):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:%s\r\nDTSTART:20200115T100000Z\r\n"
            "DURATION:PT1H\r\nSUMMARY:%s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n" % (uid, title))


def multistatus(responses):
    return ('<?xml version="1.0" encoding="utf-8"?><d:multistatus xmlns:d="DAV:" '
            'xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/">%s</d:multistatus>'
            % "".join(responses)).encode("utf-8")


def ok(href, props):
    return ("<d:response><d:href>%s</d:href><d:propstat><d:prop>%s</d:prop>"
            "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>" % (href, props))


def refused_while_busy(exchange):
    with lock:
        requests.append("%s %s %s" % (exchange.method, exchange.url_path, exchange.headers.get("Depth", "")))
        if state["busy"] < server.parse_arguments().busy:
            state["busy"] += 1
            exchange.reply_text("busy\n", HTTPStatus.SERVICE_UNAVAILABLE, headers={"Retry-After": "120"})
            return True
    return False


@server.route("PROPFIND", "/cal/")
def propfind(exchange):
    if refused_while_busy(exchange):
        return
    with lock:
        responses = [ok("/cal/", "<d:resourcetype><d:collection/><c:calendar/></d:resourcetype>"
                                 "<cs:getctag>%d</cs:getctag>" % state["ctag"])]
        if exchange.headers.get("Depth") == "1":
            responses += [ok("/cal/%s" % name, "<d:getetag>%s</d:getetag>" % html.escape(etag))
                          for name, (etag, _) in sorted(members.items())]
    exchange.reply(207, multistatus(responses), "application/xml; charset=utf-8")


@server.route("REPORT", "/cal/")
def report(exchange):
    if refused_while_busy(exchange):
        return
    body = exchange.body.decode("utf-8")
    if "sync-collection" in body:
        exchange.reply_text("not supported\n", HTTPStatus.FORBIDDEN)
        return
    responses = []
    with lock:
        for href in re.findall(r"<d:href>([^<]*)</d:href>", body):
            name = href.rsplit("/", 1)[-1]
            if name in members:
                etag, text = members[name]
                responses.append(ok(href, "<d:getetag>%s</d:getetag><c:calendar-data>%s</c:calendar-data>"
                                          % (html.escape(etag), html.escape(text))))
    exchange.reply(207, multistatus(responses), "application/xml; charset=utf-8")


@server.route("POST", "/fake/put")
def put(exchange):
    with lock:
        name = exchange.query["name"]
        state["ctag"] += 1
        members[name] = ('"%s-%d"' % (name, state["ctag"]), calendar(name, exchange.query["title"]))
    exchange.reply_text("ok\n")


@server.route("POST", "/fake/delete")
def delete(exchange):
    with lock:
        members.pop(exchange.query["name"], None)
        state["ctag"] += 1
    exchange.reply_text("ok\n")


@server.route("GET", "/fake/requests")
def seen(exchange):
    with lock:
        exchange.reply_json(requests)


server.run()
