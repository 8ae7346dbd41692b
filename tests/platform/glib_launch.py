#!/usr/bin/python3
"""Starts a desktop entry the way GNOME, Xfce and Cinnamon start autostart entries (GLib's GDesktopAppInfo), and
waits for the started program to end. Exits 1 when GLib refuses the entry.
Usage: glib_launch.py <entry.desktop>"""
import os
import sys

from gi.repository import Gio, GLib


def main(entry):
    try:
        app = Gio.DesktopAppInfo.new_from_filename(entry)
    except TypeError:  # the constructor gave no object
        app = None
    if app is None:
        print(f"GLib does not accept {entry}", file=sys.stderr)
        return 1
    pids = []
    app.launch_uris_as_manager([], None, GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD, None, None,
                               lambda _, pid, *rest: pids.append(pid), None)
    for pid in pids:
        os.waitpid(pid, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
