#!/usr/bin/python3
"""The StatusNotifierItem side of a desktop's tray, on the session bus, for the end-to-end tests.

  sni_host.py watch                          owns org.kde.StatusNotifierWatcher, says a host is there, and prints
                                             "ITEM <bus name> <object path>" for each item that registers
  sni_host.py icon <name> <path>             prints the item's icon: its IconName, or the size of its IconPixmap
  sni_host.py activate <name> <path> <x> <y> calls Activate(x, y), as Plasma and Xfce do on a left click
  sni_host.py tooltip <name> <path>          prints the item's tip: its title, then its text, as a host shows them
  sni_host.py menu-click <name> <path> <label>
                                             finds the item of that label in the item's dbusmenu and clicks it,
                                             as a host does when the user picks it
"""
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg name="service" type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""
TIMEOUT_MS = 5000
MAX_MENU_ITEMS = 1000


def watch():
    items = []
    loop = GLib.MainLoop()

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            service = parameters.unpack()[0]
            # An item names itself by its bus name, or by its object path on the sender's connection.
            name, item_path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            items.append(name + item_path)
            connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (name + item_path,)))
            print("ITEM", name, item_path, flush=True)
        invocation.return_value(None)

    def on_get_property(connection, sender, path, interface, name):
        return {
            "RegisteredStatusNotifierItems": GLib.Variant("as", items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0),
        }[name]

    def on_bus(connection, name):
        interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        connection.register_object("/StatusNotifierWatcher", interface, on_call, on_get_property, None)

    def on_name(connection, name):
        print("WATCHER", flush=True)

    def on_lost(connection, name):
        print("WATCHER LOST", flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, WATCHER, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
    loop.run()


def call(bus, name, path, interface, method, parameters, reply_type):
    return bus.call_sync(name, path, interface, method, parameters, GLib.VariantType(reply_type),
                         Gio.DBusCallFlags.NONE, TIMEOUT_MS, None).unpack()


def item_property(bus, name, path, key):
    return call(bus, name, path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ITEM, key)),
                "(v)")[0]


def icon(bus, name, path):
    icon_name = item_property(bus, name, path, "IconName")
    pixmaps = item_property(bus, name, path, "IconPixmap")
    sizes = " ".join(f"{width}x{height}" for width, height, _ in pixmaps)
    print(f"IconName={icon_name} IconPixmap={sizes}")
    return 0 if icon_name or pixmaps else 1


def tooltip(bus, name, path):
    _, _, title, text = item_property(bus, name, path, "ToolTip")
    print(title)
    if text:
        print(text)
    return 0


def menu_click(bus, name, path, label):
    menu = item_property(bus, name, path, "Menu")
    _, layout = call(bus, name, menu, MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    pending, seen = [layout], 0
    while pending and seen < MAX_MENU_ITEMS:
        item_id, properties, children = pending.pop()
        seen += 1
        if properties.get("label", "").replace("_", "") == label:
            call(bus, name, menu, MENU, "Event", GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)),
                 "()")
            print(f"clicked {item_id} {label}")
            return 0
        pending.extend(children)
    print(f"no menu item {label}", file=sys.stderr)
    return 1


def main(arguments):
    if arguments[:1] == ["watch"]:
        watch()
        return 0
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if len(arguments) == 3 and arguments[0] == "icon":
        return icon(bus, arguments[1], arguments[2])
    if len(arguments) == 3 and arguments[0] == "tooltip":
        return tooltip(bus, arguments[1], arguments[2])
    if len(arguments) == 5 and arguments[0] == "activate":
        call(bus, arguments[1], arguments[2], ITEM, "Activate", GLib.Variant("(ii)", (int(arguments[3]),
                                                                                       int(arguments[4]))), "()")
        return 0
    if len(arguments) == 4 and arguments[0] == "menu-click":
        return menu_click(bus, arguments[1], arguments[2], arguments[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
