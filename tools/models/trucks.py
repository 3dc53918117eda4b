# The six trucks' bodies and their wheel, for the game's truck templates.
#   blender -b --python tools/models/trucks.py -- OUT_DIR
# Each truck_<name>.glb is drawn at the truck's "Body" (origin at the centre
# of the chassis box, +Z forward, +X left) and holds the points the game
# reads: Wheel_<Axle><L|R> at each hub, CargoBed on the deck, and the lamps
# Headlight_L/R and TailLight_L/R. The figures below are the game's own
# (scenes/trucks.h and the layout in scenes/truck_templates.cpp); the model
# test checks that the hubs and the bed sit where the game puts them.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import shapes as s  # noqa: E402

# name, chassis (w, h, l), cab (w, h, l), paint, wheel radius, tandem, bed
TRUCKS = [
    ("hauler", (2.3, 1.0, 6.5), (2.3, 1.4, 1.8), (0.85, 0.2, 0.15), 0.5, False, "dropside"),
    ("timberline", (2.4, 1.1, 7.2), (2.4, 1.5, 1.9), (0.2, 0.45, 0.8), 0.55, False, "logs"),
    ("ridgeback", (2.5, 1.2, 7.8), (2.5, 1.6, 2.0), (0.95, 0.75, 0.1), 0.55, True, "tipper"),
    ("ironhorn", (2.6, 1.3, 8.4), (2.6, 1.7, 2.1), (0.25, 0.6, 0.3), 0.62, True, "heavy"),
    ("jackrabbit", (2.1, 0.8, 5.4), (2.1, 1.15, 1.9), (0.95, 0.95, 0.92), 0.45, False, "pickup"),
    ("mule", (2.5, 1.2, 7.0), (2.5, 1.6, 2.0), (0.78, 0.45, 0.16), 0.72, True, "crawler"),
]


class Layout:
    def __init__(self, chassis, cab, radius, tandem):
        self.width, self.height, self.length = chassis
        self.cab = cab
        self.bottom = -self.height * 0.5
        self.top = self.height * 0.5
        self.deck_bottom = self.bottom + 0.3
        self.deck_top = self.bottom + 0.45
        self.cab_back = self.length * 0.5 - cab[2]
        self.bed_front = self.cab_back - 0.15
        self.bed_back = -self.length * 0.5 + 0.05
        self.bed_length = self.bed_front - self.bed_back
        self.bed_centre = (self.bed_front + self.bed_back) * 0.5
        self.bed_width = self.width - 0.1
        self.hub_y = self.deck_bottom - 0.06 - radius
        self.front_z = self.length * 0.5 - cab[2] * 0.55
        rear = -self.length * 0.5 + (1.7 if tandem else 1.4)
        self.axles = [("Front", self.front_z, 0.4)]
        if tandem:
            self.axles += [("Middle", rear + 0.68, 0.5), ("Rear", rear - 0.68, 0.5)]
        else:
            self.axles += [("Rear", rear, 0.55)]

    def wheel_x(self, tyre):
        return self.width * 0.5 - tyre * 0.5 - 0.02


def shade(c, f):
    return (c[0] * f, c[1] * f, c[2] * f)


def truck(name, chassis, cab, colour, radius, tandem, bed):
    s.reset()
    at = Layout(chassis, cab, radius, tandem)
    paint = s.material("Paint", colour, metallic=0.3, roughness=0.35)
    dark = s.material("PaintDark", shade(colour, 0.7), metallic=0.3, roughness=0.45)
    frame = s.material("Frame", (0.16, 0.16, 0.17), roughness=0.8)
    steel = s.material("Steel", (0.62, 0.64, 0.66), metallic=0.9, roughness=0.3)
    chrome = s.material("Chrome", (0.8, 0.82, 0.85), metallic=1.0, roughness=0.15)
    glass = s.material("Glass", (0.12, 0.18, 0.24), metallic=0.0, roughness=0.05)
    rubber = s.material("Rubber", (0.09, 0.09, 0.1), roughness=0.95)
    lamp = s.material("Lamp", (1.0, 0.95, 0.75), emission=(1.0, 0.95, 0.75))
    tail = s.material("TailLamp", (0.9, 0.1, 0.08), emission=(0.9, 0.1, 0.08))
    amber = s.material("Amber", (1.0, 0.6, 0.1), emission=(1.0, 0.6, 0.1))
    w, cw, ch, cl = at.width, cab[0], cab[1], cab[2]
    front = at.length * 0.5
    cab_z = (at.length - cl) * 0.5
    cab_y = at.top + ch * 0.5
    parts = []
    add = parts.append

    add(s.box("Rails", (0, at.bottom + 0.15, 0), (w * 0.42, 0.3, at.length - 0.1), frame))
    # The cab: bevelled, narrowing a little to the roof; a pickup's is a low
    # hood in front of a glass house.
    if bed == "pickup":
        hood = cl * 0.42
        add(s.box("Hood", (0, at.top + 0.22, front - hood * 0.5), (cw, 0.44, hood), paint, bevel=0.08))
        house = cl - hood
        add(s.box("Cab", (0, cab_y + 0.1, front - hood - house * 0.5), (cw, ch - 0.2, house), paint, bevel=0.1,
                  taper=(0.9, 0.8)))
        screen_z, screen_y, screen_h = front - hood - 0.02, cab_y + 0.2, (ch - 0.2) * 0.5
    else:
        add(s.box("Cab", (0, cab_y, cab_z), (cw, ch, cl), paint, bevel=0.12, taper=(0.94, 0.9)))
        screen_z, screen_y, screen_h = front - 0.02, cab_y + ch * 0.15, ch * 0.42
        # A sun visor over the windscreen.
        add(s.box("Visor", (0, cab_y + ch * 0.45, front - 0.02), (cw * 0.9, 0.08, 0.3), dark, bevel=0.02))
    add(s.box("CabBase", (0, (at.deck_bottom + at.top) * 0.5, cab_z), (cw, at.top - at.deck_bottom, cl), dark,
              bevel=0.06))
    add(s.box("Windscreen", (0, screen_y, screen_z + 0.04), (cw * 0.8, screen_h, 0.04), glass))
    for side in (1, -1):
        add(s.box("Window", (side * (cw * 0.47 + 0.02), cab_y + ch * 0.15, cab_z + cl * 0.12),
                  (0.04, ch * 0.36, cl * 0.5), glass))
        # Mirrors on arms ahead of the doors.
        add(s.box("MirrorArm", (side * (cw * 0.5 + 0.12), cab_y + ch * 0.05, front - 0.15), (0.26, 0.04, 0.04), chrome))
        add(s.box("Mirror", (side * (cw * 0.5 + 0.25), cab_y + ch * 0.1, front - 0.15), (0.06, 0.38, 0.2), frame,
                  bevel=0.02))
        # Door handle and step.
        add(s.box("Step", (side * (cw * 0.5 - 0.05), at.deck_bottom - 0.05, cab_z - cl * 0.15), (0.2, 0.05, 0.45), steel))
    # Grille with bars, bumper.
    grille_y = at.top - 0.05
    add(s.box("Grille", (0, grille_y, front + 0.02), (cw * 0.6, 0.5, 0.06), frame, bevel=0.02))
    for i in range(5):
        add(s.box("GrilleBar", (0, grille_y - 0.2 + 0.1 * i, front + 0.05), (cw * 0.56, 0.03, 0.03), chrome))
    add(s.box("Bumper", (0, at.deck_bottom - 0.05, front + 0.08), (w + 0.1, 0.3, 0.24),
              chrome if bed == "heavy" else frame, bevel=0.05))
    add(s.box("RearBumper", (0, at.deck_bottom - 0.12, -front + 0.02), (w - 0.2, 0.16, 0.12), frame, bevel=0.03))
    # Exhaust stack behind the cab on the right, with a heat shield.
    stack = ch + 0.6
    ex = (-cw * 0.5 + 0.12, at.top + stack * 0.5, at.cab_back - 0.12)
    add(s.cylinder("Exhaust", ex, 0.08, stack, chrome, axis="y", segments=8))
    add(s.cylinder("ExhaustCap", (ex[0], at.top + stack + 0.02, ex[2]), 0.1, 0.06, frame, axis="y", segments=8))
    add(s.cylinder("HeatShield", (ex[0], at.top + stack * 0.6, ex[2]), 0.11, stack * 0.3, steel, axis="y", segments=8))
    # Fuel tank under the cab's back on the left, between the axles.
    tank_len = 1.1
    add(s.cylinder("FuelTank", (w * 0.5 - 0.28, at.deck_bottom - 0.1, at.cab_back - 0.2), 0.24, tank_len, steel,
                   axis="z", segments=10))
    # Arches over the front wheels: a curve of short panels.
    fz, fr = at.front_z, radius + 0.08
    for side in (1, -1):
        x = side * at.wheel_x(0.4)
        for k in range(7):
            a = math.pi * (k + 0.5) / 7
            add(s.box("Arch", (x, at.hub_y + math.sin(a) * fr, fz + math.cos(a) * fr), (0.5, 0.06, fr * 0.47), dark,
                      rotate=(math.pi / 2 - a, 0, 0)))
    # Mud guards over the rear wheels, black, with flaps behind.
    rear_axles = [a for a in at.axles if a[0] != "Front"]
    z_lo = min(a[1] for a in rear_axles) - radius - 0.1
    z_hi = max(a[1] for a in rear_axles) + radius + 0.1
    for side in (1, -1):
        x = side * at.wheel_x(0.55)
        add(s.box("MudGuard", (x, at.hub_y + radius + 0.12, (z_lo + z_hi) * 0.5), (0.62, 0.05, z_hi - z_lo), frame))
        add(s.box("MudFlap", (x, at.hub_y + 0.05, z_lo + 0.02), (0.55, radius * 1.5, 0.03), rubber))

    # Load area.
    deck_mat = frame if bed == "heavy" else dark
    add(s.box("Deck", (0, (at.deck_bottom + at.deck_top) * 0.5, at.bed_centre),
              (at.bed_width, at.deck_top - at.deck_bottom, at.bed_length), deck_mat, bevel=0.02))
    head = ch if bed == "heavy" else ch * 0.6
    add(s.box("Headboard", (0, at.deck_top + head * 0.5, at.bed_front - 0.05), (at.bed_width, head, 0.1),
              steel if bed == "heavy" else frame, bevel=0.02))

    def sides(height, mat, tailgate):
        y = at.deck_top + height * 0.5
        for side in (1, -1):
            add(s.box("BedSide", (side * (at.bed_width * 0.5 - 0.04), y, at.bed_centre), (0.08, height, at.bed_length),
                      mat, bevel=0.02))
            # Ribs down the side.
            n = max(2, int(at.bed_length / 1.2))
            for i in range(n + 1):
                z = at.bed_back + 0.1 + (at.bed_length - 0.2) * i / n
                add(s.box("Rib", (side * (at.bed_width * 0.5 + 0.005), y, z), (0.04, height, 0.07), frame))
        if tailgate:
            add(s.box("Tailgate", (0, y, at.bed_back + 0.04), (at.bed_width, height, 0.08), mat, bevel=0.02))

    if bed == "dropside":
        sides(at.top - at.deck_top, paint, True)
    elif bed == "tipper":
        # A deep body whose tail sweeps up, on a ram.
        height = at.top - at.deck_top + 0.3
        sides(height, s.material("Tipper", shade(colour, 0.85), metallic=0.3, roughness=0.5), True)
        add(s.cylinder("Ram", (0, at.deck_top - 0.1, at.bed_front - 0.6), 0.09, 0.8, chrome, axis="y", segments=8))
        add(s.box("Canopy", (0, at.deck_top + height + 0.05, at.bed_front + 0.2), (at.bed_width, 0.08, 0.6), paint))
    elif bed == "heavy":
        sides(0.2, steel, False)
        # Ramps folded up at the tail, and roof lights.
        for side in (1, -1):
            add(s.box("Ramp", (side * at.bed_width * 0.3, at.deck_top + 0.6, at.bed_back + 0.1), (0.7, 1.2, 0.08),
                      steel, rotate=(0.25, 0, 0)))
    elif bed == "pickup":
        sides(0.45, paint, True)
        bar = ch * 0.55
        for side in (1, -1):
            add(s.box("RollBar", (side * (at.bed_width * 0.5 - 0.08), at.deck_top + bar * 0.5, at.bed_front - 0.35),
                      (0.1, bar, 0.1), chrome))
        add(s.box("RollBar", (0, at.deck_top + bar, at.bed_front - 0.35), (at.bed_width - 0.1, 0.1, 0.1), chrome))
    elif bed == "crawler":
        sides(at.top - at.deck_top, s.material("Crawler", shade(colour, 0.8), metallic=0.2, roughness=0.6), True)
        add(s.cylinder("Spare", (0, at.deck_top + head * 0.5 + 0.3, at.bed_front - 0.35), radius, 0.4, rubber,
                       axis="z", segments=14))
        # A snorkel up the cab's left pillar.
        add(s.cylinder("Snorkel", (cw * 0.5 + 0.08, cab_y + 0.2, front - 0.3), 0.07, ch + 0.6, frame, axis="y",
                       segments=6))
        # Bull bar.
        add(s.box("BullBar", (0, at.deck_bottom + 0.35, front + 0.25), (w * 0.8, 0.08, 0.08), chrome))
        for side in (1, -1):
            add(s.box("BullBarPost", (side * w * 0.3, at.deck_bottom + 0.15, front + 0.25), (0.08, 0.5, 0.08), chrome))
    elif bed == "logs":
        for i in range(4):
            z = at.bed_back + 0.3 + (at.bed_length - 0.6) * i / 3
            for side in (1, -1):
                add(s.box("Stake", (side * (at.bed_width * 0.5 - 0.06), at.deck_top + 0.7, z), (0.12, 1.4, 0.12), frame))
                add(s.box("StakeTip", (side * (at.bed_width * 0.5 - 0.06), at.deck_top + 1.42, z), (0.14, 0.06, 0.14),
                          s.material("Warning", (0.95, 0.6, 0.1))))
        # A crane post behind the cab, as on a timber truck.
        add(s.cylinder("CranePost", (0, at.deck_top + 0.9, at.bed_front - 0.25), 0.14, 1.8, paint, axis="y",
                       segments=8))
        add(s.box("CraneArm", (0, at.deck_top + 1.75, at.bed_front - 1.2), (0.18, 0.18, 2.0), paint, bevel=0.03))
    body = s.join("Body", parts)

    # Lamps, each its own node (the game and the test know them by name).
    for side, tag in ((1, "L"), (-1, "R")):
        s.join("Headlight_" + tag, [s.box("Headlight", (side * cw * 0.36, at.deck_bottom + 0.2, front + 0.05),
                                          (0.32, 0.18, 0.06), lamp, bevel=0.02)])
        s.join("TailLight_" + tag, [s.box("TailLight", (side * w * 0.42, at.deck_bottom, -front - 0.03),
                                          (0.25, 0.14, 0.06), tail)])
    roof = []
    if bed in ("heavy", "crawler"):
        roof.append(s.box("RoofBar", (0, at.top + ch + 0.06, front - 0.35), (cw * 0.8, 0.12, 0.2), lamp, bevel=0.02))
    roof.append(s.box("Marker", (0, at.top + ch - 0.02, front - 0.1), (cw * 0.4, 0.06, 0.06), amber))
    s.join("RoofLights", roof)

    for axle, z, tyre in at.axles:
        for side, tag in ((1, "L"), (-1, "R")):
            s.empty("Wheel_%s%s" % (axle, tag), (side * at.wheel_x(tyre), at.hub_y, z), body)
    s.empty("CargoBed", (0, at.deck_top, at.bed_centre), body)
    s.export("truck_" + name)


def wheel():
    """One wheel spanning -0.5..0.5 on every axis, its axle along X, as the
    game's unit cylinder: the game scales it to each truck's tyre."""
    s.reset()
    rubber = s.material("Rubber", (0.09, 0.09, 0.1), roughness=0.95)
    rim = s.material("Rim", (0.62, 0.64, 0.66), metallic=0.9, roughness=0.3)
    hub = s.material("Hub", (0.3, 0.3, 0.32), metallic=0.8, roughness=0.4)
    parts = [s.cylinder("Tyre", (0, 0, 0), 0.47, 1.0, rubber, axis="x", segments=16)]
    # Tread blocks round the tyre, staggered.
    lugs = 16
    for i in range(lugs):
        a = 2 * math.pi * (i + 0.5) / lugs
        x = 0.2 if i % 2 else -0.2
        parts.append(s.box("Lug", (x, math.sin(a) * 0.47, math.cos(a) * 0.47), (0.5, 0.06, 0.12), rubber,
                           rotate=(a, 0, 0)))
    for side in (1, -1):
        parts.append(s.cylinder("Rim", (side * 0.47, 0, 0), 0.3, 0.08, rim, axis="x", segments=12))
        parts.append(s.cylinder("Hub", (side * 0.52, 0, 0), 0.11, 0.06, hub, axis="x", segments=8))
        for k in range(5):
            a = 2 * math.pi * k / 5
            parts.append(s.box("Nut", (side * 0.52, math.sin(a) * 0.18, math.cos(a) * 0.18), (0.05, 0.05, 0.05), hub))
    s.join("Wheel", parts)
    s.export("wheel")


if __name__ == "__main__":
    for t in TRUCKS:
        truck(*t)
    wheel()
