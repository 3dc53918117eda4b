# The animals by the road: a cow, a sheep and a deer, in the axes of the
# game's "Animal" object (standing on its origin, facing +Z). Each has a
# Body node and a Head node turned about the neck and a Tail about its
# root, which the game swings for the graze cycle.
#   blender -b --python tools/models/animals.py -- OUT_DIR
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import shapes as s  # noqa: E402


def animal(name, coat, patch, height, length, girth, leg, horns=None, antlers=False, wool=False):
    s.reset()
    hide = s.material("Coat", coat, roughness=0.9)
    spots = s.material("Patch", patch, roughness=0.9)
    hoof = s.material("Hoof", (0.12, 0.1, 0.08), roughness=0.8)
    nose = s.material("Nose", (0.55, 0.4, 0.38), roughness=0.7)
    eye = s.material("Eye", (0.05, 0.05, 0.05), roughness=0.2)
    body_y = leg + girth * 0.5
    parts = [s.box("Torso", (0, body_y, 0), (girth * 0.85, girth, length), hide, bevel=girth * 0.2)]
    if wool:
        for x, y, z in ((0, 0.15, 0.25), (0, 0.15, -0.25), (0.2, 0.0, 0), (-0.2, 0.0, 0)):
            parts.append(s.sphere("Wool", (x, body_y + y, z), (girth * 0.7, girth * 0.7, length * 0.6), hide))
    else:
        parts.append(s.box("Patch", (girth * 0.43, body_y + 0.05, -length * 0.1), (0.02, girth * 0.5, length * 0.35), spots))
    for x in (girth * 0.3, -girth * 0.3):
        for z in (length * 0.38, -length * 0.38):
            parts.append(s.box("Leg", (x, leg * 0.5, z), (0.12 + girth * 0.08, leg, 0.14 + girth * 0.06), hide))
            parts.append(s.box("Hoof", (x, 0.04, z), (0.16 + girth * 0.08, 0.08, 0.18 + girth * 0.06), hoof))
    s.join("Body", parts)

    neck = (0, body_y + girth * 0.25, length * 0.45)
    head_len = girth * 0.75
    hz = neck[2] + head_len * 0.5
    hy = neck[1] + girth * 0.25
    head = [s.box("Neck", (0, neck[1] + girth * 0.1, neck[2] + 0.05), (girth * 0.45, girth * 0.5, 0.3), hide,
                  rotate=(0.5, 0, 0)),
            s.box("Head", (0, hy, hz), (girth * 0.45, girth * 0.42, head_len), hide, bevel=0.04),
            s.box("Muzzle", (0, hy - 0.05, hz + head_len * 0.5), (girth * 0.4, girth * 0.3, 0.1), nose)]
    for side in (1, -1):
        head.append(s.box("Eye", (side * girth * 0.23, hy + 0.06, hz + head_len * 0.15), (0.03, 0.05, 0.05), eye))
        head.append(s.box("Ear", (side * girth * 0.3, hy + girth * 0.18, hz - head_len * 0.3), (0.16, 0.05, 0.08), hide))
        if horns:
            head.append(s.box("Horn", (side * girth * 0.22, hy + girth * 0.3, hz - head_len * 0.25), (0.04, 0.16, 0.04),
                              s.material("Horn", horns)))
        if antlers:
            a = s.material("Antler", (0.6, 0.5, 0.38), roughness=0.8)
            head.append(s.box("Antler", (side * 0.15, hy + 0.35, hz - head_len * 0.3), (0.04, 0.5, 0.04), a,
                              rotate=(0, side * 0.35, 0)))
            head.append(s.box("Tine", (side * 0.25, hy + 0.45, hz - head_len * 0.2), (0.03, 0.03, 0.25), a))
    s.pivot(s.join("Head", head), neck)

    root = (0, body_y + girth * 0.3, -length * 0.5)
    tail = s.join("Tail", [s.box("Tail", (0, root[1] - 0.25, root[2] - 0.03), (0.05, 0.5, 0.05), hide),
                           s.box("Tuft", (0, root[1] - 0.52, root[2] - 0.03), (0.09, 0.1, 0.09), spots)])
    s.pivot(tail, root)
    s.export("animal_" + name)


if __name__ == "__main__":
    animal("cow", (0.92, 0.9, 0.86), (0.12, 0.1, 0.1), 1.4, 1.9, 0.75, 0.6, horns=(0.85, 0.82, 0.7))
    animal("sheep", (0.9, 0.88, 0.8), (0.2, 0.18, 0.16), 1.0, 1.2, 0.6, 0.45, wool=True)
    animal("deer", (0.55, 0.36, 0.2), (0.85, 0.78, 0.65), 1.5, 1.4, 0.5, 0.8, antlers=True)
