#!/usr/bin/python3
# A Wayland window for the KDE desktop's tests: its app id, title and count of windows from the
# command line; it stays until it is ended.
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402

app_id, title, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
# Without a GApplication, GTK gives the toplevel the program's name as its app id.
GLib.set_prgname(app_id)
Gtk.init()
windows = []
for _ in range(count):
    window = Gtk.Window(title=title)
    window.set_default_size(320, 200)
    window.present()
    windows.append(window)
loop = GLib.MainLoop()
loop.run()
