"""A fake Google: the OAuth 2.0 consent and token endpoints and the Calendar API v3 calendar list and events.

Consent (GET /o/oauth2/v2/auth) checks the query as Google does and redirects (302) to the loopback redirect URI
with a fresh code and the state. The token endpoint (POST /token) exchanges that code once, checking the client id
and secret, the redirect URI and the PKCE verifier against the challenge, and refreshes tokens it issued.

Fault modes are chosen by the value the client sends, so one server serves a whole test suite:
  client ids      "list-fails.<--client-id>" (same secret; the access tokens issued to it get a 500 from the
                  calendar list)
  codes           "slow-code" (answered invalid_grant after --slow-seconds)
  refresh tokens  "revoked" (invalid_grant), "html" (an HTML error page), "close" (connection closed without an
                  answer), "rotate" (the answer carries a new refresh token); "lifetime-<n>" (a valid token whose
                  access tokens live n seconds) and "no-lifetime" (a valid token answered without "expires_in")
  calendar ids    "fail-first@fake" (403 on the first page), "fail-later@fake" (500 on the second page),
                  "html-later@fake" (an HTML page as second page), "loop@fake" (the same page token for ever),
                  "endless@fake" (empty pages, each with a new page token, for ever),
                  "slow@fake" (answers after --slow-seconds), "stall@fake" (starts an answer, then sends nothing more
                  for --stall-seconds), "generated-<n>@fake" (n generated events),
                  "once@fake" (two generated events at the first request, 500 at every later one),
                  "today@fake" (one event starting a minute and some seconds after the request, without reminders),
                  "today-reminder@fake" (that event with a one-minute "popup" reminder, due seconds after the request),
                  "missed@fake" (four events beginning half an hour after the fake started, whose 40-minute "popup"
                  reminders fell due before it: missed by a program that was not running),
                  "fixed-reminder@fake" (one event beginning ten minutes after the fake started, whose 10-minute
                  "popup" reminder fell due as it started: the same occurrence at every fetch),
                  and the fixture calendars of --data (events_<name>.json for the ids in calendars.json)
The access token "ya29.fixture" is always valid besides the ones the token endpoint issued.

GET /fake/requests answers with the requests received since the last such call (method, raw target with query,
Authorization and Content-Type header, body, connection: the client's address and port, received: the Unix time in
seconds it came in, answerBytes: the answer's body bytes as sent, gzip: whether it went compressed) and forgets them.

Answers of the Calendar API go gzip-compressed to a client that accepts gzip and names it in its User-Agent, as
Google's do. The generated calendars ("generated-<n>@fake") keep a sync state: a full answer ends with a
"nextSyncToken" naming the calendar's version, a request with that "syncToken" gets only the events changed since
(one page), and a token the calendar no longer knows gets 410 "fullSyncRequired". Tests drive it with
  POST /fake/changes  {"calendar": id, "items": [events]}: new versions of events (or "status": "cancelled" ones);
                      the full answers show them too (a cancelled event is left out, a cancelled instance stays)
  POST /fake/expire   {"calendar": id}: every sync token given so far is gone
  POST /fake/faults   {"calendar": id, "faults": [{"status": 429, "retryAfter": "2", "reason": "...",
                      "after": n}, {"close": true}, {"status": 200, "body": "..."}, ...]}: the calendar's next
                      events requests (each fault after n untouched ones) fail in order: an API error of that status
                      and reason (a 401 even with a good token), that status with the body as given (the empty
                      text too), or a connection closed without an answer
"""

import base64
import datetime
import hashlib
import itertools
import json
import re
import threading
import time
from http import HTTPStatus
from pathlib import Path
from urllib.parse import unquote, urlencode

from fake_https import FakeServer

server = FakeServer(__doc__)
server.parser.add_argument("--client-id", default="fake-client.apps.googleusercontent.com")
server.parser.add_argument("--client-secret", default="fake-secret")
server.parser.add_argument("--data", required=True, help="folder with calendars.json and events_*.json")
server.parser.add_argument("--page-size", type=int, default=1000, help="events per page at most")
server.parser.add_argument("--slow-seconds", type=float, default=3.0)
server.parser.add_argument("--stall-seconds", type=float, default=600.0)

SCOPE = "https://www.googleapis.com/auth/calendar.readonly"
LOOPBACK = re.compile(r"http://127\.0\.0\.1:\d{1,5}")

lock = threading.Lock()
counter = itertools.count(1)
codes = {}  # code -> what the consent request asked for
refresh_tokens = set()
access_tokens = {"ya29.fixture"}
list_failing_tokens = set()
LIST_FAILS = "list-fails."


def client_mode(client_id):
    """"" for the fake's own client, "list-fails" for its list-failing variant, None for any other client."""
    own = server.parse_arguments().client_id
    if client_id == own:
        return ""
    if client_id == LIST_FAILS + own:
        return "list-fails"
    return None
requests = []


def record(exchange):
    entry = {
        "method": exchange.method,
        "target": exchange.path,
        "authorization": exchange.headers.get("Authorization"),
        "contentType": exchange.headers.get("Content-Type"),
        "body": exchange.body.decode("utf-8", errors="replace"),
        "connection": f"{exchange.client_address[0]}:{exchange.client_address[1]}",
        "received": time.time(),
    }
    with lock:
        requests.append(entry)
    return entry


def recorded(handler):
    def wrapper(exchange):
        entry = record(exchange)
        handler(exchange)
        with lock:
            entry["answerBytes"] = exchange.sent_bytes
            entry["gzip"] = exchange.compress
    return wrapper


@server.route("GET", "/fake/requests")
def fake_requests(exchange):
    with lock:
        exchange.reply_json(list(requests))
        requests.clear()


# --- OAuth 2.0 ---

def html_error(exchange, status, text):
    page = f"<!DOCTYPE html><html><head><title>Error {int(status)}</title></head><body><p>{text}</p></body></html>"
    exchange.reply(status, page.encode("utf-8"), "text/html; charset=utf-8")


@server.route("GET", "/o/oauth2/v2/auth")
@recorded
def consent(exchange):
    arguments = server.parse_arguments()
    query = exchange.query
    problems = [
        client_mode(query.get("client_id")) is None and "client_id",
        query.get("response_type") != "code" and "response_type",
        query.get("scope") != SCOPE and "scope",
        not LOOPBACK.fullmatch(query.get("redirect_uri", "")) and "redirect_uri",
        query.get("code_challenge_method") != "S256" and "code_challenge_method",
        not re.fullmatch(r"[A-Za-z0-9_-]{43}", query.get("code_challenge", "")) and "code_challenge",
        not query.get("state") and "state",
    ]
    problems = [problem for problem in problems if problem]
    if problems:
        html_error(exchange, HTTPStatus.BAD_REQUEST, "Error 400: invalid_request " + " ".join(problems))
        return
    code = f"4/0Fake{next(counter)}-code"
    with lock:
        codes[code] = {"redirect_uri": query["redirect_uri"], "challenge": query["code_challenge"],
                       "mode": client_mode(query["client_id"])}
    target = query["redirect_uri"] + "/?" + urlencode({"state": query["state"], "code": code, "scope": SCOPE})
    exchange.reply(HTTPStatus.FOUND, b"", "text/html", {"Location": target})


def token_error(exchange, status, error, description):
    exchange.reply_json({"error": error, "error_description": description}, status)


def issue_tokens(exchange, with_refresh_token, lifetime=3599, list_fails=False):
    number = next(counter)
    answer = {"access_token": f"ya29.fake-access-{number}", "expires_in": lifetime, "scope": SCOPE,
              "token_type": "Bearer"}
    if lifetime is None:
        del answer["expires_in"]
    with lock:
        access_tokens.add(answer["access_token"])
        if list_fails:
            list_failing_tokens.add(answer["access_token"])
        if with_refresh_token:
            answer["refresh_token"] = f"1//fake-refresh-{number}"
            refresh_tokens.add(answer["refresh_token"])
    exchange.reply_json(answer)


@server.route("POST", "/token")
@recorded
def token(exchange):
    arguments = server.parse_arguments()
    if exchange.headers.get("Content-Type") != "application/x-www-form-urlencoded":
        token_error(exchange, HTTPStatus.BAD_REQUEST, "invalid_request", "form expected")
        return
    form = exchange.form()
    if client_mode(form.get("client_id")) is None or form.get("client_secret") != arguments.client_secret:
        token_error(exchange, HTTPStatus.UNAUTHORIZED, "invalid_client", "Unauthorized")
    elif form.get("grant_type") == "authorization_code":
        exchange_code(exchange, form)
    elif form.get("grant_type") == "refresh_token":
        refresh(exchange, form.get("refresh_token", ""))
    else:
        token_error(exchange, HTTPStatus.BAD_REQUEST, "unsupported_grant_type", "Invalid grant_type")


def exchange_code(exchange, form):
    if form.get("code") == "slow-code":
        time.sleep(server.parse_arguments().slow_seconds)
    with lock:
        asked = codes.pop(form.get("code", ""), None)
    verifier = form.get("code_verifier", "")
    challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
    if asked is None:
        token_error(exchange, HTTPStatus.BAD_REQUEST, "invalid_grant", "Malformed auth code.")
    elif form.get("redirect_uri") != asked["redirect_uri"]:
        token_error(exchange, HTTPStatus.BAD_REQUEST, "redirect_uri_mismatch", "Bad Request")
    elif challenge != asked["challenge"]:
        token_error(exchange, HTTPStatus.BAD_REQUEST, "invalid_grant", "Invalid code verifier.")
    else:
        issue_tokens(exchange, with_refresh_token=True, list_fails=asked["mode"] == "list-fails")


def refresh(exchange, refresh_token):
    if refresh_token == "html":
        html_error(exchange, HTTPStatus.BAD_GATEWAY, "Error 502 (Server Error)!!1")
    elif refresh_token == "close":
        exchange.close_connection = True
    elif refresh_token == "rotate":
        issue_tokens(exchange, with_refresh_token=True)
    elif refresh_token in refresh_tokens:
        issue_tokens(exchange, with_refresh_token=False)
    elif re.fullmatch(r"lifetime-\d+", refresh_token):
        issue_tokens(exchange, with_refresh_token=False, lifetime=int(refresh_token[len("lifetime-"):]))
    elif refresh_token == "no-lifetime":
        issue_tokens(exchange, with_refresh_token=False, lifetime=None)
    else:
        token_error(exchange, HTTPStatus.BAD_REQUEST, "invalid_grant", "Token has been expired or revoked.")


# --- Calendar API v3 ---

changes = {}  # calendar id -> [event], one version each
expired_before = {}  # calendar id -> the first version whose sync token still counts
faults = {}  # calendar id -> [fault]


@server.route("POST", "/fake/changes")
def fake_changes(exchange):
    asked = json.loads(exchange.body)
    with lock:
        changes.setdefault(asked["calendar"], []).extend(asked["items"])
    exchange.reply_json({})


@server.route("POST", "/fake/expire")
def fake_expire(exchange):
    calendar_id = json.loads(exchange.body)["calendar"]
    with lock:
        expired_before[calendar_id] = len(changes.get(calendar_id, [])) + 1
    exchange.reply_json({})


@server.route("POST", "/fake/faults")
def fake_faults(exchange):
    asked = json.loads(exchange.body)
    with lock:
        faults.setdefault(asked["calendar"], []).extend(asked["faults"])
    exchange.reply_json({})


def take_fault(calendar_id):
    """The fault the calendar's request meets, if any."""
    with lock:
        queue = faults.get(calendar_id, [])
        if not queue:
            return None
        if queue[0].get("after", 0) > 0:
            queue[0]["after"] -= 1
            return None
        return queue.pop(0)


def answer_fault(exchange, fault):
    if fault.get("close"):
        exchange.close_connection = True
        return
    status = HTTPStatus(fault["status"])
    headers = {"Retry-After": fault["retryAfter"]} if "retryAfter" in fault else None
    if "body" in fault:
        exchange.reply(status, fault["body"].encode("utf-8"), "application/json; charset=UTF-8", headers)
        return
    message = fault.get("message", status.phrase)
    exchange.reply_json({"error": {"errors": [{"domain": "global", "reason": fault.get("reason", "backendError"),
                                               "message": message}], "code": int(status), "message": message}},
                        status, headers)


def sync_token(calendar_id, version):
    return f"sync.{version}.{calendar_id}"


def version_of(calendar_id, token):
    """The calendar version a sync token names; None for a token the calendar does not know (any more)."""
    found = re.fullmatch(r"sync\.(\d+)\.(.+)", token)
    if found is None or found.group(2) != calendar_id:
        return None
    version = int(found.group(1))
    with lock:
        known = version <= len(changes.get(calendar_id, [])) and version >= expired_before.get(calendar_id, 0)
    return version if known else None


def changed_since(calendar_id, version):
    """The latest version of each event changed after version, in the order of their last change."""
    with lock:
        log = list(changes.get(calendar_id, []))[version:]
    latest = {}
    for event in log:
        latest.pop(event["id"], None)
        latest[event["id"]] = event
    return list(latest.values())


def with_changes(calendar_id, items, last_page, count):
    """A page of a full answer with the calendar's changes: its events in their latest version, the new events on
    the last page; a cancelled event left out, a cancelled instance kept."""
    changed = {event["id"]: event for event in changed_since(calendar_id, 0)}
    merged = [changed.get(item["id"], item) for item in items]
    if last_page:
        generated = {f"generated{n}" for n in range(count)}
        merged += [event for event in changed.values() if event["id"] not in generated]
    return [event for event in merged if event.get("status") != "cancelled" or "recurringEventId" in event]


def incremental(exchange, calendar_id):
    version = version_of(calendar_id, exchange.query["syncToken"])
    if version is None:
        api_error(exchange, HTTPStatus.GONE, "fullSyncRequired", "Sync token is no longer valid, a full sync is "
                                                                 "required.")
        return
    page = events_document(calendar_id, changed_since(calendar_id, version))
    with lock:
        page["nextSyncToken"] = sync_token(calendar_id, len(changes.get(calendar_id, [])))
    exchange.reply_json(page)

def api_error(exchange, status, reason, message):
    exchange.reply_json({"error": {"errors": [{"domain": "global", "reason": reason, "message": message}],
                                   "code": int(status), "message": message}}, status)


def authorized(exchange):
    header = exchange.headers.get("Authorization", "")
    with lock:
        valid = header.startswith("Bearer ") and header[len("Bearer "):] in access_tokens
    if not valid:
        api_error(exchange, HTTPStatus.UNAUTHORIZED, "authError", "Invalid Credentials")
    return valid


def data_file(name):
    return json.loads((Path(server.parse_arguments().data) / name).read_text(encoding="utf-8"))


@server.route("GET", "/calendar/v3/users/me/calendarList")
@recorded
def calendar_list(exchange):
    if not authorized(exchange):
        return
    with lock:
        fails = exchange.headers.get("Authorization", "")[len("Bearer "):] in list_failing_tokens
    if fails:
        api_error(exchange, HTTPStatus.INTERNAL_SERVER_ERROR, "backendError", "Backend Error")
    else:
        exchange.reply_json(data_file("calendar_list.json"))


def generated_event(number):
    day = 1 + number % 28
    return {
        "kind": "calendar#event", "etag": f"\"3{number:012d}\"", "id": f"generated{number}",
        "status": "confirmed", "htmlLink": f"https://www.google.com/calendar/event?eid=generated{number}",
        "created": "2023-01-02T09:00:00.000Z", "updated": "2023-01-02T09:30:00.000Z",
        "summary": f"Generated event {number}", "description": "x" * 200,
        "creator": {"email": "user@example.com", "self": True},
        "organizer": {"email": "user@example.com", "self": True},
        "start": {"dateTime": f"2024-03-{day:02d}T10:00:00+01:00", "timeZone": "Europe/Berlin"},
        "end": {"dateTime": f"2024-03-{day:02d}T11:00:00+01:00", "timeZone": "Europe/Berlin"},
        "iCalUID": f"generated{number}@google.com", "sequence": 0,
        "reminders": {"useDefault": True}, "eventType": "default",
    }


def upcoming_event(with_reminder):
    """An event in local time whose one-minute reminder falls due a few seconds from now: a first scheduler, built
    right after the fetch, takes only alarms still to come."""
    start = datetime.datetime.now().astimezone().replace(microsecond=0) + datetime.timedelta(seconds=65)
    end = start + datetime.timedelta(hours=1)
    overrides = [{"method": "popup", "minutes": 1}] if with_reminder else []
    return {
        "kind": "calendar#event", "etag": "\"3000000000001\"", "id": "upcoming1", "status": "confirmed",
        "htmlLink": "https://www.google.com/calendar/event?eid=upcoming1",
        "created": "2023-01-02T09:00:00.000Z", "updated": "2023-01-02T09:30:00.000Z",
        "summary": "Upcoming review", "description": "Served by the fake Google for the coming minute.",
        "creator": {"email": "user@example.com", "self": True},
        "organizer": {"email": "user@example.com", "self": True},
        "start": {"dateTime": start.isoformat()}, "end": {"dateTime": end.isoformat()},
        "iCalUID": "upcoming1@google.com", "sequence": 0,
        "reminders": {"useDefault": False, "overrides": overrides}, "eventType": "default",
    }


STARTED = datetime.datetime.now().astimezone().replace(microsecond=0)
MISSED_TITLES = ["Design review", "Budget call", "Team lunch", "Release planning"]


def fixed_event(event_id, etag, title, start_minutes, reminder_minutes):
    """An event beginning start_minutes after the fake started, with a "popup" reminder reminder_minutes ahead."""
    start = STARTED + datetime.timedelta(minutes=start_minutes)
    return {
        "kind": "calendar#event", "etag": f"\"{etag}\"", "id": event_id, "status": "confirmed",
        "summary": title, "description": "Served by the fake Google.",
        "start": {"dateTime": start.isoformat()}, "end": {"dateTime": (start + datetime.timedelta(hours=1)).isoformat()},
        "iCalUID": f"{event_id}@google.com", "sequence": 0,
        "reminders": {"useDefault": False, "overrides": [{"method": "popup", "minutes": reminder_minutes}]},
        "eventType": "default",
    }


def missed_event(number):
    return fixed_event(f"missed{number}", f"30000000001{number}", MISSED_TITLES[number], 30 + number, 40)


def events_document(calendar_id, items):
    return {"kind": "calendar#events", "etag": "\"p33cbv5u0ka0fe0g\"", "summary": calendar_id,
            "description": "", "updated": "2024-02-01T08:00:00.000Z", "timeZone": "Europe/Berlin",
            "accessRole": "owner", "defaultReminders": [{"method": "popup", "minutes": 10}], "items": items}


def page_token(offset):
    return f"CkI{offset}+p/a=g"  # "+", "/" and "=" must reach the server percent-encoded


def offset_of(token):
    found = re.fullmatch(r"CkI(\d+)\+p/a=g", token)
    return int(found.group(1)) if found else None


once_served = set()  # calendar ids whose one good answer has gone out


def paged(exchange, calendar_id, count):
    """count generated events, a page at a time, with the fault of the calendar id."""
    arguments = server.parse_arguments()
    token = exchange.query.get("pageToken")
    offset = 0 if token is None else offset_of(token)
    if offset is None:
        api_error(exchange, HTTPStatus.BAD_REQUEST, "invalid", "Invalid page token value.")
        return
    if offset > 0 and calendar_id == "fail-later@fake":
        api_error(exchange, HTTPStatus.INTERNAL_SERVER_ERROR, "backendError", "Backend Error")
        return
    if offset > 0 and calendar_id == "html-later@fake":
        html_error(exchange, HTTPStatus.BAD_GATEWAY, "Error 502 (Server Error)!!1")
        return
    size = min(arguments.page_size, int(exchange.query.get("maxResults", "250")))
    items = with_changes(calendar_id, [generated_event(n) for n in range(offset, min(offset + size, count))],
                         offset + size >= count, count)
    page = events_document(calendar_id, items)
    if calendar_id == "loop@fake":
        page["nextPageToken"] = page_token(size)
    elif calendar_id == "endless@fake":
        page["nextPageToken"] = page_token(offset + size)
    elif offset + size < count:
        page["nextPageToken"] = page_token(offset + size)
    else:
        with lock:
            page["nextSyncToken"] = sync_token(calendar_id, len(changes.get(calendar_id, [])))
    exchange.reply_json(page)


def stall(exchange):
    """The head and the first bytes of a large answer, then nothing: a transfer under way that does not progress."""
    exchange.send_response(HTTPStatus.OK)
    exchange.send_header("Content-Type", "application/json; charset=utf-8")
    exchange.send_header("Content-Length", "1000000")
    exchange.end_headers()
    exchange.wfile.write(b'{"kind": "calendar#events", "items": [')
    exchange.wfile.flush()
    time.sleep(server.parse_arguments().stall_seconds)


@server.route("GET", r"/calendar/v3/calendars/([^/]+)/events")
@recorded
def events(exchange):
    if not authorized(exchange):
        return
    exchange.compress = ("gzip" in exchange.headers.get("Accept-Encoding", "") and
                         "gzip" in exchange.headers.get("User-Agent", ""))
    calendar_id = unquote(exchange.match.group(1))
    if exchange.query.get("maxResults") != "1000" or exchange.query.get("singleEvents") != "false":
        api_error(exchange, HTTPStatus.BAD_REQUEST, "invalid", "Unexpected query.")
        return
    fault = take_fault(calendar_id)
    generated = re.fullmatch(r"generated-(\d+)@fake", calendar_id)
    if fault is not None:
        answer_fault(exchange, fault)
    elif calendar_id == "once@fake":
        with lock:
            served = calendar_id in once_served
            once_served.add(calendar_id)
        if served:
            api_error(exchange, HTTPStatus.INTERNAL_SERVER_ERROR, "backendError", "Backend Error")
        else:
            paged(exchange, calendar_id, 2)
    elif "syncToken" in exchange.query:
        incremental(exchange, calendar_id)
    elif calendar_id == "fail-first@fake":
        api_error(exchange, HTTPStatus.FORBIDDEN, "forbidden", "Forbidden")
    elif calendar_id == "slow@fake":
        time.sleep(server.parse_arguments().slow_seconds)
        paged(exchange, calendar_id, 1)
    elif calendar_id == "stall@fake":
        stall(exchange)
    elif generated is not None:
        paged(exchange, calendar_id, int(generated.group(1)))
    elif calendar_id == "missed@fake":
        page = events_document(calendar_id, [missed_event(number) for number in range(len(MISSED_TITLES))])
        page["nextSyncToken"] = sync_token(calendar_id, 0)
        exchange.reply_json(page)
    elif calendar_id == "fixed-reminder@fake":
        page = events_document(calendar_id, [fixed_event("fixed1", "3000000000020", "Weekly sync", 10, 10)])
        page["nextSyncToken"] = sync_token(calendar_id, 0)
        exchange.reply_json(page)
    elif calendar_id in ("today@fake", "today-reminder@fake"):
        page = events_document(calendar_id, [upcoming_event(calendar_id == "today-reminder@fake")])
        page["nextSyncToken"] = sync_token(calendar_id, 0)
        exchange.reply_json(page)
    elif calendar_id == "endless@fake":
        paged(exchange, calendar_id, 0)
    elif calendar_id in ("fail-later@fake", "html-later@fake", "loop@fake"):
        paged(exchange, calendar_id, 3 * server.parse_arguments().page_size)
    else:
        calendars = {item["id"]: item.get("fixture") for item in data_file("calendars.json")}
        if calendars.get(calendar_id) is None:
            api_error(exchange, HTTPStatus.NOT_FOUND, "notFound", "Not Found")
        else:
            exchange.reply_json(data_file(calendars[calendar_id]))


if __name__ == "__main__":
    server.run()
