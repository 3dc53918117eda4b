# The fuel station's parts and the checkpoint yards, each in the axes of
# the game object it is drawn at (scenes/roadside_props.cpp and the depot
# in scenes/level_content.cpp): +Y up from the ground, metres.
#   blender -b --python tools/models/props.py -- OUT_DIR
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import shapes as s  # noqa: E402

BLUE = (0.15, 0.45, 0.9)
RED = (0.8, 0.12, 0.1)


def pump():
    s.reset()
    kerb = s.material("Kerb", (0.6, 0.6, 0.58), roughness=0.9)
    red = s.material("PumpRed", RED, metallic=0.2, roughness=0.4)
    white = s.material("White", (0.92, 0.92, 0.9), roughness=0.5)
    black = s.material("Hose", (0.08, 0.08, 0.08), roughness=0.8)
    display = s.material("Display", (0.9, 0.9, 0.6), emission=(0.9, 0.9, 0.6))
    parts = [s.box("Kerb", (0, 0.125, 0), (1.6, 0.25, 4.0), kerb, bevel=0.05),
             s.box("Pump", (0, 1.15, 0), (0.8, 1.8, 0.6), red, bevel=0.06),
             s.box("Cap", (0, 2.1, 0), (0.9, 0.12, 0.7), white, bevel=0.03),
             s.box("Stripe", (0, 0.6, 0), (0.82, 0.12, 0.62), white),
             s.box("Holster", (-0.42, 1.05, 0.15), (0.08, 0.3, 0.12), black),
             s.cylinder("Hose", (-0.45, 0.7, 0.15), 0.03, 0.7, black, axis="y", segments=6)]
    s.join("Pump", parts)
    s.join("Display", [s.box("Display", (-0.41, 1.6, 0), (0.05, 0.4, 0.5), display)])
    s.export("pump")


def canopy():
    # The Canopy object sits at the roof's height over the bay's centre.
    s.reset()
    steel = s.material("Roof", (0.82, 0.83, 0.8), metallic=0.4, roughness=0.5)
    blue = s.material("Fascia", BLUE, metallic=0.2, roughness=0.4)
    light = s.material("CanopyLight", (1.0, 0.98, 0.9), emission=(1.0, 0.98, 0.9))
    x0, x1 = -4.5, 7.2
    cx, wx = (x0 + x1) * 0.5, x1 - x0
    parts = [s.box("Roof", (cx, 0, 0), (wx, 0.35, 11.0), steel, bevel=0.04)]
    for side in (1, -1):
        parts.append(s.box("Fascia", (cx, -0.05, side * 5.55), (wx + 0.1, 0.55, 0.12), blue))
        parts.append(s.box("Fascia", (x0 - 0.05 if side < 0 else x1 + 0.05, -0.05, 0), (0.12, 0.55, 11.2), blue))
    s.join("Canopy", parts)
    s.join("Lights", [s.box("Light", (cx + dx, -0.19, dz), (1.6, 0.03, 0.4), light)
                      for dx in (-3.0, 0.0, 3.0) for dz in (-3.0, 3.0)])
    s.export("canopy")


def station_sign():
    s.reset()
    steel = s.material("Pole", (0.82, 0.83, 0.8), metallic=0.6, roughness=0.4)
    white = s.material("Frame", (0.95, 0.95, 0.95), roughness=0.5)
    board = s.material("Board", BLUE, emission=(0.15, 0.45, 0.9))
    icon = s.material("Icon", RED, emission=(0.8, 0.12, 0.1))
    s.join("Pole", [s.box("Pole", (0, 2.75, 0), (0.25, 6.5, 0.25), steel),
                    s.box("Frame", (0, 6.4, 0), (0.18, 1.75, 2.55), white, bevel=0.03)])
    s.join("Board", [s.box("Board", (0, 6.4, 0), (0.22, 1.6, 2.4), board),
                     s.box("Icon", (-0.02, 6.45, 0.2), (0.26, 0.7, 0.45), icon),
                     s.box("Icon", (-0.02, 6.6, -0.25), (0.26, 0.08, 0.4), icon)])
    s.export("station_sign")


def yard_crates(parts, wood):
    # The crates and the log pile every yard keeps beside its building.
    for i in range(3):
        parts.append(s.box("Crate", (5.0 + 1.3 * (i % 2), 0.6 + 1.2 * (i // 2), 2.0), (1.2, 1.2, 1.2), wood, bevel=0.05))
    bark = s.material("Bark", (0.5, 0.36, 0.22), roughness=0.95)
    for i in range(5):
        row = 0 if i < 3 else 1
        x = -6.0 + (i if i < 3 else 0.5 + (i - 3)) * 0.75
        parts.append(s.cylinder("Log", (x, 0.35 + row * 0.62, 2.0), 0.35, 4.5, bark, axis="z", segments=8))


def windows(parts, glass, z, xs, y, size=(1.0, 0.8)):
    for x in xs:
        parts.append(s.box("Window", (x, y, z), (size[0], size[1], 0.06), glass))


def barn():
    # A red barn with a white-trimmed gable and a hay loft door.
    s.reset()
    red = s.material("BarnRed", (0.62, 0.16, 0.12), roughness=0.85)
    white = s.material("Trim", (0.92, 0.9, 0.85), roughness=0.7)
    roof = s.material("BarnRoof", (0.25, 0.25, 0.27), metallic=0.3, roughness=0.6)
    wood = s.material("Crate", (0.7, 0.52, 0.3), roughness=0.9)
    hay = s.material("Hay", (0.86, 0.74, 0.36), roughness=1.0)
    parts = [s.box("Walls", (0, 1.8, 4.0), (7.0, 3.6, 5.0), red),
             s.gable("Gable", (0, 3.6, 4.0), 7.0, 5.0, 1.8, red),
             s.gable("Roof", (0, 3.55, 4.0), 7.8, 5.6, 2.0, roof),
             s.box("Door", (-1.5, 1.3, 1.47), (2.4, 2.6, 0.06), s.material("DoorRed", (0.45, 0.1, 0.08))),
             s.box("Loft", (0, 3.9, 1.47), (1.2, 1.0, 0.06), white)]
    for dx in (-1.2, 1.2):
        parts.append(s.box("Trim", (-1.5 + dx, 1.3, 1.45), (0.12, 2.6, 0.08), white))
    parts.append(s.box("Trim", (-1.5, 1.3, 1.44), (2.6, 0.12, 0.08), white, rotate=(0, 0.0, 0.0)))
    for x in (-3.5, 3.5):
        parts.append(s.box("Corner", (x, 1.8, 1.5), (0.14, 3.6, 0.14), white))
    for i in range(4):
        parts.append(s.box("Bale", (4.8 + (i % 2) * 1.2, 0.5 + (i // 2) * 1.0, 5.5), (1.1, 1.0, 1.5), hay, bevel=0.05))
    yard_crates(parts, wood)
    s.join("Barn", parts)
    s.export("depot_barn")


def sawmill():
    # An open timber shed with a saw bench and a long log stack.
    s.reset()
    timber = s.material("Timber", (0.55, 0.38, 0.22), roughness=0.9)
    dark = s.material("DarkTimber", (0.35, 0.24, 0.14), roughness=0.9)
    roof = s.material("Tin", (0.5, 0.52, 0.55), metallic=0.6, roughness=0.5)
    blade = s.material("Blade", (0.8, 0.8, 0.82), metallic=1.0, roughness=0.2)
    wood = s.material("Crate", (0.7, 0.52, 0.3), roughness=0.9)
    parts = [s.box("BackWall", (0, 1.8, 6.4), (7.0, 3.6, 0.2), timber)]
    for x in (-3.4, 3.4):
        parts.append(s.box("SideWall", (x, 1.8, 4.0), (0.2, 3.6, 5.0), timber))
    for x in (-3.4, -1.1, 1.1, 3.4):
        parts.append(s.box("Post", (x, 1.8, 1.6), (0.25, 3.6, 0.25), dark))
    parts.append(s.box("Roof", (0, 3.9, 4.0), (7.6, 0.2, 5.8), roof, rotate=(0.12, 0, 0)))
    parts.append(s.box("Bench", (0, 0.5, 4.0), (1.2, 1.0, 4.0), dark))
    parts.append(s.cylinder("Saw", (0, 1.1, 3.0), 0.55, 0.04, blade, axis="x", segments=16))
    parts.append(s.cylinder("OnBench", (0, 1.3, 4.2), 0.3, 3.5, timber, axis="z", segments=8))
    for i in range(6):
        parts.append(s.box("Plank", (2.2, 0.1 + 0.12 * i, 4.0), (1.4, 0.1, 3.6), s.material("Plank", (0.8, 0.62, 0.4))))
    yard_crates(parts, wood)
    s.join("Sawmill", parts)
    s.export("depot_sawmill")


def quarry_office():
    # A site cabin on blocks, a gravel heap and a warning sign.
    s.reset()
    cabin = s.material("Cabin", (0.9, 0.75, 0.2), roughness=0.6)
    trim = s.material("CabinTrim", (0.25, 0.25, 0.27), roughness=0.6)
    glass = s.material("Glass", (0.15, 0.22, 0.3), roughness=0.05)
    gravel = s.material("Gravel", (0.6, 0.58, 0.55), roughness=1.0)
    wood = s.material("Crate", (0.7, 0.52, 0.3), roughness=0.9)
    parts = [s.box("Cabin", (0, 1.8, 4.0), (7.0, 3.0, 5.0), cabin, bevel=0.1),
             s.box("Roof", (0, 3.4, 4.0), (7.4, 0.25, 5.4), trim),
             s.box("Door", (-1.5, 1.3, 1.47), (1.2, 2.2, 0.06), trim)]
    for x in (-3.0, 3.0):
        for z in (2.0, 6.0):
            parts.append(s.box("Block", (x, 0.15, z), (0.5, 0.3, 0.5), gravel))
    windows(parts, glass, 1.47, (0.5, 2.2), 2.0, (1.2, 0.9))
    heap = s.cylinder("Heap", (-6.5, 1.0, 6.5), 2.8, 2.0, gravel, axis="y", segments=10, radius2=0.3)
    parts.append(heap)
    parts.append(s.box("SignPost", (5.5, 1.0, 0.5), (0.1, 2.0, 0.1), trim))
    parts.append(s.box("Sign", (5.5, 1.9, 0.5), (1.0, 0.6, 0.05), s.material("Warn", (0.95, 0.6, 0.1))))
    yard_crates(parts, wood)
    s.join("QuarryOffice", parts)
    s.export("depot_quarry")


def warehouse():
    # A goods depot: ribbed metal shed with a roller door and a lamp over it.
    s.reset()
    wall = s.material("Cladding", (0.55, 0.6, 0.66), metallic=0.5, roughness=0.5)
    rib = s.material("Rib", (0.45, 0.5, 0.56), metallic=0.5, roughness=0.5)
    door = s.material("Roller", (0.75, 0.77, 0.8), metallic=0.6, roughness=0.4)
    roof = s.material("Roof", (0.3, 0.31, 0.33), metallic=0.3, roughness=0.6)
    lamp = s.material("Lamp", (1.0, 0.9, 0.6), emission=(1.0, 0.9, 0.6))
    wood = s.material("Crate", (0.7, 0.52, 0.3), roughness=0.9)
    parts = [s.box("Walls", (0, 1.8, 4.0), (7.0, 3.6, 5.0), wall),
             s.gable("Roof", (0, 3.6, 4.0), 7.6, 5.6, 0.8, roof),
             s.box("Door", (-1.5, 1.3, 1.47), (2.4, 2.6, 0.06), door)]
    for i in range(8):
        parts.append(s.box("Rib", (-3.3 + i * 0.94, 1.8, 1.48), (0.08, 3.6, 0.04), rib))
    parts.append(s.box("Pallet", (1.6, 0.08, 0.6), (1.2, 0.15, 1.0), wood))
    yard_crates(parts, wood)
    s.join("Warehouse", parts)
    s.join("DoorLamp", [s.box("Lamp", (-1.5, 2.9, 1.4), (0.5, 0.12, 0.2), lamp)])
    s.export("depot_warehouse")


if __name__ == "__main__":
    pump()
    canopy()
    station_sign()
    barn()
    sawmill()
    quarry_office()
    warehouse()
