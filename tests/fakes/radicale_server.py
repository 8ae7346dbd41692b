"""A real CalDAV server for the tests: Radicale (python3-radicale) on 127.0.0.1 over TLS, with one htpasswd user.

    python3 -B radicale_server.py --port 0 --cert C --key K --folder F --user U --password P

It keeps its collections in F, prints "PORT <n>" as the first line of standard output once it listens, and ends when
its standard input closes, as every fake server of the tests does. The tests seed it over HTTP themselves.
"""

import argparse
import logging
import os
import socket
import sys
import threading

try:
    import radicale
    import radicale.config
    import radicale.server
except ImportError:
    # The Debian package is installed for the system's interpreter, which may not be the first python3 on PATH.
    if sys.executable == "/usr/bin/python3":
        raise
    os.execv("/usr/bin/python3", ["/usr/bin/python3", "-B"] + sys.argv)


def main():
    parser = argparse.ArgumentParser(description="Radicale for the tests")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    arguments = parser.parse_args()

    # Only the server's own faults reach the test output, not the refusals the tests provoke.
    logging.getLogger("radicale").setLevel(logging.ERROR)
    os.makedirs(arguments.folder, exist_ok=True)
    users = os.path.join(arguments.folder, "users")
    with open(users, "w") as file:
        file.write("%s:%s\n" % (arguments.user, arguments.password))

    configuration = radicale.config.load()
    configuration.update({
        "server": {"ssl": "True", "certificate": arguments.cert, "key": arguments.key,
                   "hosts": "127.0.0.1:%d" % arguments.port},
        "auth": {"type": "htpasswd", "htpasswd_filename": users, "htpasswd_encryption": "plain",
                 "delay": "0"},
        "storage": {"filesystem_folder": os.path.join(arguments.folder, "collections")},
        "rights": {"type": "owner_only"},
        "logging": {"level": "error", "mask_passwords": "True"},
    }, "tests", privileged=True)

    server = radicale.server.ParallelHTTPSServer(configuration, socket.AF_INET, ("127.0.0.1", arguments.port),
                                                 radicale.server.RequestHandler)
    server.set_app(radicale.Application(configuration))
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # until the test process closes it, or ends
    server.shutdown()


if __name__ == "__main__":
    main()
