# The loads a truck carries, one piece each, drawn in place of the game's
# built-in shape for that piece and scaled to it: every model spans
# -0.5..0.5 on each axis, round ones with their axis along X as the game's
# unit cylinder.
#   blender -b --python tools/models/cargo.py -- OUT_DIR
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(__file__))
import bmesh  # noqa: E402
import shapes as s  # noqa: E402


def log():
    s.reset()
    bark = s.material("Bark", (0.5, 0.33, 0.17), roughness=0.95)
    wood = s.material("Wood", (0.86, 0.7, 0.45), roughness=0.8)
    ring = s.material("Ring", (0.62, 0.45, 0.25), roughness=0.8)
    parts = [s.cylinder("Bark", (0, 0, 0), 0.5, 0.97, bark, axis="x", segments=10)]
    for side in (1, -1):
        parts.append(s.cylinder("End", (side * 0.487, 0, 0), 0.44, 0.01, wood, axis="x", segments=10))
        parts.append(s.cylinder("Ring", (side * 0.494, 0, 0), 0.22, 0.01, ring, axis="x", segments=8))
    # Stubs of cut branches.
    parts.append(s.box("Knot", (0.2, 0.45, 0.1), (0.06, 0.14, 0.1), bark))
    parts.append(s.box("Knot", (-0.25, -0.2, -0.45), (0.06, 0.1, 0.12), bark))
    s.join("Log", parts)
    s.export("log")


def pipe():
    s.reset()
    steel = s.material("PipeSteel", (0.55, 0.62, 0.7), metallic=0.85, roughness=0.35)
    bore = s.material("Bore", (0.08, 0.08, 0.09), roughness=0.9)
    parts = [s.cylinder("Pipe", (0, 0, 0), 0.5, 0.96, steel, axis="x", segments=12)]
    for side in (1, -1):
        parts.append(s.cylinder("Flange", (side * 0.47, 0, 0), 0.5, 0.06, steel, axis="x", segments=12))
        parts.append(s.cylinder("Bore", (side * 0.495, 0, 0), 0.36, 0.01, bore, axis="x", segments=12))
    s.join("Pipe", parts)
    s.export("pipe")


def barrel():
    # Light grey steel: the game tints each barrel its paint.
    s.reset()
    drum = s.material("Drum", (0.95, 0.95, 0.95), metallic=0.5, roughness=0.4)
    hoop = s.material("Hoop", (0.45, 0.45, 0.47), metallic=0.8, roughness=0.35)
    parts = [s.cylinder("Drum", (0, 0, 0), 0.48, 1.0, drum, axis="x", segments=12)]
    for x in (-0.3, 0.3):
        parts.append(s.cylinder("Hoop", (x, 0, 0), 0.5, 0.05, hoop, axis="x", segments=12))
    for side in (1, -1):
        parts.append(s.cylinder("Rim", (side * 0.49, 0, 0), 0.5, 0.03, hoop, axis="x", segments=12))
    parts.append(s.cylinder("Bung", (0.5, 0.25, 0), 0.06, 0.03, hoop, axis="x", segments=6))
    s.join("Barrel", parts)
    s.export("barrel")


def lumpy(name, size, mat, seed, subdivisions=1, rough=0.18):
    """An icosphere pushed in and out: a stone."""
    rnd = random.Random(seed)
    bm = bmesh.new()
    bmesh.ops.create_icosphere(bm, subdivisions=subdivisions, radius=0.5)
    for v in bm.verts:
        v.co *= 1.0 - rough * rnd.random()
        v.co.z = max(v.co.z, -0.42)  # a flat underside to sit on
    bmesh.ops.scale(bm, vec=s.game_size(size), verts=bm.verts)
    obj = s.from_bmesh(name, bm, mat)
    return obj


def rock():
    s.reset()
    stone = s.material("Stone", (0.5, 0.49, 0.47), roughness=0.9)
    s.join("Rock", [lumpy("Rock", (1, 1, 1), stone, 3)])
    s.export("rock")


def boulders():
    # Rock formation for quarries and canyons: a big stone with smaller ones leant on it.
    s.reset()
    stone = s.material("Stone", (1.0, 1.0, 1.0), roughness=0.95)
    parts = [lumpy("Main", (0.8, 1.0, 0.75), stone, 5, subdivisions=2, rough=0.25)]
    for i, (x, z, k) in enumerate(((0.32, 0.25, 0.45), (-0.3, -0.2, 0.5), (0.1, -0.35, 0.35))):
        o = lumpy("Side", (k, k * 0.8, k), stone, 11 + i)
        o.location = s.game((x, -0.5 + k * 0.4, z))
        parts.append(o)
    main = parts[0]
    main.location = s.game((0, 0.0, 0))
    s.join("Boulders", parts)
    s.export("boulders")


def hay_bale():
    s.reset()
    hay = s.material("Hay", (0.86, 0.74, 0.36), roughness=1.0)
    twine = s.material("Twine", (0.55, 0.35, 0.2), roughness=0.9)
    parts = [s.box("Bale", (0, 0, 0), (0.98, 0.98, 0.98), hay, bevel=0.06)]
    for z in (-0.25, 0.25):
        parts.append(s.box("Twine", (0, 0, z), (1.0, 1.0, 0.03), twine))
    s.join("HayBale", parts)
    s.export("hay_bale")


if __name__ == "__main__":
    log()
    pipe()
    barrel()
    rock()
    boulders()
    hay_bale()
