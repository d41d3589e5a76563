#!/usr/bin/python3
"""Checks that the application's rooms lean only downward: reads every #include of the C++ files
under app/ (tests and their doubles among them) and fails when a room includes a room above it,
or a feature view room includes another one beside it.

A room is a folder under app/ (app/models, app/services, ...); under app/views each folder is a
room of its own (app/views/tray is views/tray). The order below is the one place it is written; a
room of a later layer may include rooms of earlier layers, and rooms of one layer may not include
each other. views/* stands for every feature view room not named in a layer of its own.

Includes that break the order today and are still to be moved are listed, one "room header" a
line, in known_violations.txt beside this script. The list only shrinks: an entry that no longer
happens fails the check too, so that it is taken off.

usage: check_includes.py REPO_ROOT
"""

import os
import re
import sys

# Lowest first.
LAYERS = [
    ["design"],
    ["spine"],
    ["account"],
    ["models"],
    ["updates"],
    # What the feature views act through: the settings service and the rules of people and teams.
    ["services"],
    # The values the main window and the tray both hand their views.
    ["views/values"],
    ["views/*"],
    ["program"],
]

SOURCE = re.compile(r"\.(h|hh|hpp|cc|cpp|cxx)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
KNOWN_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "known_violations.txt")


def room_of(path):
    """The room of a repository path, or None outside app/'s rooms."""
    parts = path.split("/")
    if len(parts) < 3 or parts[0] != "app":
        return None
    if parts[1] == "views":
        return "views/" + parts[2] if len(parts) > 3 else None
    return parts[1]


def layer_of(room):
    for index, layer in enumerate(LAYERS):
        if room in layer:
            return index
    if room.startswith("views/"):
        return next(index for index, layer in enumerate(LAYERS) if "views/*" in layer)
    return None


def resolve(root, including, target):
    """The repository path an include names: from the repository's root, else beside the file."""
    if os.path.exists(os.path.join(root, target)):
        return os.path.normpath(target)
    beside = os.path.normpath(os.path.join(os.path.dirname(including), target))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return os.path.normpath(target)


def fault(room, target_room):
    """Why room may not include target_room, or None when it may."""
    if room == target_room:
        return None
    mine, theirs = layer_of(room), layer_of(target_room)
    if mine is None:
        return f"{room} is in no layer of the check's order"
    if theirs is None:
        return f"{target_room} is in no layer of the check's order"
    if theirs > mine:
        return f"{room} may not include {target_room}, a room above it"
    if theirs == mine:
        return f"{room} may not include {target_room}, a room beside it"
    return None


def includes(root):
    """(including file, included repository path) for every include of app/'s C++ files."""
    for folder, subfolders, files in os.walk(os.path.join(root, "app")):
        subfolders.sort()
        for name in sorted(files):
            if not SOURCE.search(name):
                continue
            path = os.path.relpath(os.path.join(folder, name), root)
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if match:
                        yield path, resolve(root, path, match.group(1))


def read_known():
    known = set()
    if not os.path.exists(KNOWN_FILE):
        return known
    with open(KNOWN_FILE, encoding="utf-8") as listing:
        for line in listing:
            line = line.split("#", 1)[0].strip()
            if line:
                room, header = line.split()
                known.add((room, header))
    return known


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = argv[1]
    known = read_known()
    seen = set()
    faults = []
    for path, target in includes(root):
        room, target_room = room_of(path), room_of(target)
        if room is None or target_room is None:
            continue
        why = fault(room, target_room)
        if why is None:
            continue
        if (room, target) in known:
            seen.add((room, target))
            continue
        faults.append(f"{path}: includes {target}: {why}")
    for room, header in sorted(known - seen):
        faults.append(f"{os.path.relpath(KNOWN_FILE, root)}: {room} no longer includes {header} "
                      "against the order: take the line off")
    for line in faults:
        print(line)
    if faults:
        print(f"{len(faults)} include(s) break the rooms' order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
