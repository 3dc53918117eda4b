#!/usr/bin/env python3
"""Writes content/levels/NN.json from the route designs in designs.py.

A design is a drive described the way a surveyor would walk it: straights
and bends with their grades, bridges, and what stands where along the way.
This tool turns it into the level file's control points and places, and
checks that a truck can drive it; it also writes the table of the twenty
levels in docs/levels.md. Run it after changing a design:

    python3 tools/levelgen/levelgen.py

With --check it writes nothing and fails (exit 1, with the differences)
when the committed files are not what it would write: CI runs it that way.
"""
import difflib
import json
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from designs import LEVELS  # noqa: E402

MAX_GRADE = 0.13   # rise over run a loaded truck still climbs
MIN_RADIUS = 14.0  # metres: the tightest hairpin


def walk(ops):
    """Control points (x, z, height) and the marks made along the way."""
    x = z = h = 0.0
    yaw = 0.0  # degrees; 0 faces +Z, positive turns left (towards +X)
    s = 0.0
    points = [(0.0, 0.0, 0.0)]
    marks = []
    bridges = []

    def step(length, grade, n):
        nonlocal x, z, h, s
        for _ in range(n):
            d = length / n
            x += math.sin(math.radians(yaw)) * d
            z += math.cos(math.radians(yaw)) * d
            h += grade * d
            s += d
            points.append((x, z, h))

    for op in ops:
        kind = op[0]
        if kind == "S":  # straight: length, grade %
            length, grade = op[1], op[2] / 100.0
            step(length, grade, max(1, round(length / 25.0)))
        elif kind == "T":  # bend: radius, degrees (+ left), grade %
            radius, degrees, grade = op[1], op[2], op[3] / 100.0
            arc = abs(math.radians(degrees)) * radius
            n = max(2, round(arc / 8.0))
            for _ in range(n):
                # Chord steps: half a turn, a step, half a turn.
                yaw += degrees / n / 2.0
                step(arc / n, grade, 1)
                yaw += degrees / n / 2.0
        elif kind == "B":  # bridge: length, deck width (0: the road's)
            start = s
            step(op[1], 0.0, max(1, round(op[1] / 20.0)))
            span = {"from": round(start, 1), "to": round(s, 1)}
            if len(op) > 2 and op[2]:
                span["width"] = op[2]
            bridges.append(span)
        else:  # a mark at this point: CP, FS, OB, AN
            marks.append((kind, s, (x, z, h), op[1:]))
    return points, marks, bridges


def build(number, design):
    points, marks, bridges = walk(design["route"])
    checkpoints, stations, obstacles, animals = [], [], [], []
    for kind, s, (x, z, _h), args in marks:
        if kind == "CP":
            task, cargo, heading, message = args
            cp = {"at": [round(x, 2), round(z, 2)], "task": task}
            if task == "pickup":
                cp["cargo"] = cargo
            cp["heading"] = heading
            cp["message"] = message
            checkpoints.append(cp)
        elif kind in ("FS", "OB", "AN"):
            place = {"along": round(s, 1), "across": args[0]}
            {"FS": stations, "OB": obstacles, "AN": animals}[kind].append(place)
    level = {
        "name": design["name"],
        "landscape": design["landscape"],
        "road": {
            "width": design.get("width", 9),
            "points": [[round(p[0], 2), round(p[1], 2), round(p[2], 2)] for p in points],
        },
        "checkpoints": checkpoints,
        "fuelStations": stations,
        "obstacles": obstacles,
        "animals": animals,
        "fuelConsumptionRate": design["fuel"],
        "waitToComplete": design.get("wait", 2.0),
        "completeReward": design["reward"][0],
        "timeReward": design["reward"][1],
    }
    if bridges:
        level["road"]["bridges"] = bridges
    check(number, design, points)
    return level


def check(number, design, points):
    for ops in design["route"]:
        if ops[0] == "S" and abs(ops[2]) / 100.0 > MAX_GRADE:
            sys.exit(f"level {number}: grade {ops[2]} % is more than a truck climbs")
        if ops[0] == "T" and (ops[1] < MIN_RADIUS or abs(ops[3]) / 100.0 > MAX_GRADE):
            sys.exit(f"level {number}: bend {ops} is too tight or too steep")
    # Legs of the road far apart along it must not run into each other.
    along = [0.0]
    for a, b in zip(points, points[1:]):
        along.append(along[-1] + math.dist(a[:2], b[:2]))
    for i, a in enumerate(points):
        for j in range(i + 1, len(points)):
            if along[j] - along[i] < 150.0:
                continue
            if math.dist(a[:2], points[j][:2]) < 34.0:
                sys.exit(f"level {number}: the road at {along[i]:.0f} m comes within 34 m of itself at {along[j]:.0f} m")
    return along[-1]


TOP = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
DOCS = "docs/levels.md"
TABLE_HEAD = "| # | name | biome | length | checkpoints | fuel rate | reward + time reward |"


def generated():
    """Every file this tool writes, by its path from the top of the tree, with its text."""
    files, rows = {}, []
    for number, design in enumerate(LEVELS, start=1):
        level = build(number, design)
        files[f"content/levels/{number:02}.json"] = json.dumps(level, indent=1) + "\n"
        length = sum(math.dist(a[:2], b[:2]) for a, b in zip(level["road"]["points"], level["road"]["points"][1:]))
        rows.append(f"| {number} | {design['name']} | {design['landscape']['biome']} | {length/1000:.2f} km | "
                    f"{len(level['checkpoints'])} | {design['fuel']:.2f} | {design['reward'][0]} + {design['reward'][1]} |")
    # The table's rows follow its head and the line under it.
    lines = read(DOCS).split("\n")
    if TABLE_HEAD not in lines:
        sys.exit(f"{DOCS}: the table of the levels (\"{TABLE_HEAD}\") is missing")
    start = lines.index(TABLE_HEAD) + 2
    end = start
    while end < len(lines) and lines[end].startswith("| "):
        end += 1
    files[DOCS] = "\n".join(lines[:start] + rows + lines[end:])
    return files


def read(path):
    try:
        with open(os.path.join(TOP, path), encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def differences(files):
    """The committed files that differ from what this tool writes, with how; none when they all match."""
    faults = []
    for path, text in files.items():
        have = read(path)
        if have != text:
            diff = list(difflib.unified_diff((have or "").splitlines(), text.splitlines(),
                                             f"{path} (committed)", f"{path} (generated)", lineterm="", n=1))
            faults.append("\n".join(diff[:24] + (["..."] if len(diff) > 24 else [])) if have is not None
                          else f"{path}: missing")
    # A level file the designs no longer make.
    for name in sorted(os.listdir(os.path.join(TOP, "content", "levels"))):
        if re.fullmatch(r"\d+\.json", name) and f"content/levels/{name}" not in files:
            faults.append(f"content/levels/{name}: no design makes it")
    return faults


def main():
    files = generated()
    if sys.argv[1:] == ["--check"]:
        faults = differences(files)
        for fault in faults:
            print(fault)
        if faults:
            sys.exit("generated files differ from tools/levelgen: run python3 tools/levelgen/levelgen.py and commit the result")
        return
    for path, text in files.items():
        with open(os.path.join(TOP, path), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
