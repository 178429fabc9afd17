#!/usr/bin/python3
"""Prints the menu bar of the running program's window as the accessibility
bus shows it, as JSON: each submenu with its title, where it is on the
screen and its items, each with its label, whether it is showing and where
it is. Prints null when no window shows a menu bar."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def extents(node):
    try:
        box = node.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
        return [box.x, box.y, box.width, box.height]
    except Exception:
        return None


def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:
        return False


def find_bar(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.get_role() == Atspi.Role.MENU_BAR:
            return node
        for i in range(node.get_child_count()):
            found = find_bar(node.get_child_at_index(i), depth + 1)
            if found is not None:
                return found
    except Exception:
        pass  # nodes may go away while walking
    return None


def items(menu):
    out = []
    for i in range(menu.get_child_count()):
        child = menu.get_child_at_index(i)
        if child.get_role() == Atspi.Role.SEPARATOR:
            out.append({"separator": True})
            continue
        out.append({"label": child.get_name(), "showing": showing(child), "box": extents(child)})
    return out


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else "Quorvial"
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window.get_name() != wanted:
                continue
            bar = find_bar(window)
            if bar is None:
                continue
            menus = []
            for k in range(bar.get_child_count()):
                menu = bar.get_child_at_index(k)
                menus.append({"title": menu.get_name(), "showing": showing(menu),
                              "box": extents(menu), "items": items(menu)})
            print(json.dumps({"window": extents(window), "menus": menus}))
            return 0
    print("null")
    return 0


if __name__ == "__main__":
    sys.exit(main())
