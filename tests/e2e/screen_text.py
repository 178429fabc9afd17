#!/usr/bin/python3
"""Answers whether the running programs' windows show the given texts,
read through the accessibility bus: for an instance no WebDriver controls
and for GTK's own dialogs. Exit status 0 when every text was found."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def texts(node, depth=0, out=None):
    out = [] if out is None else out
    if node is None or depth > 60:
        return out
    try:
        name = node.get_name()
        if name:
            out.append(name)
        text = node.get_text_iface()
        if text is not None:
            out.append(Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text)))
        for i in range(node.get_child_count()):
            texts(node.get_child_at_index(i), depth + 1, out)
    except Exception:
        pass  # nodes may go away while walking
    return out


def main():
    wanted = sys.argv[1:]
    desktop = Atspi.get_desktop(0)
    seen = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        seen.extend(texts(app))
    whole = "\n".join(seen)
    missing = [w for w in wanted if w not in whole]
    if missing:
        print("missing: " + ", ".join(missing))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
