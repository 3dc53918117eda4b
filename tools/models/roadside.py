# What stands beside a level's road (placed by scenes/landscape.cpp): bend
# warning signs, post-and-rail fence sections and the rock formations of the
# quarry levels. Game axes: +Y up from the ground, a sign's face towards +Z
# (the driver coming up to it), a fence section along Z, metres. Few
# triangles: there are many of each along a road.
#   blender -b --python tools/models/roadside.py -- OUT_DIR
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(__file__))
import bmesh  # noqa: E402
import bpy  # noqa: E402
import shapes as s  # noqa: E402


def bend_sign(name, right):
    # A black-on-yellow board with two chevrons pointing the way the road bends
    # (as the driver sees it: +X is the driver's right), on a grey post.
    s.reset()
    steel = s.material("Post", (0.55, 0.56, 0.58), metallic=0.6, roughness=0.4)
    yellow = s.material("Board", (0.98, 0.78, 0.08), roughness=0.45)
    black = s.material("Chevron", (0.05, 0.05, 0.05), roughness=0.6)
    rim = s.material("Rim", (0.1, 0.1, 0.1), roughness=0.6)
    parts = [s.box("Post", (0, 1.2, -0.06), (0.1, 2.4, 0.1), steel),
             s.box("Rim", (0, 2.2, 0.0), (1.34, 0.94, 0.03), rim),
             s.box("Board", (0, 2.2, 0.01), (1.24, 0.84, 0.04), yellow)]
    point = 1.0 if right else -1.0
    for dx in (-0.28, 0.22):
        x = dx * point
        for up in (1, -1):
            # Each chevron is two bars meeting at its tip, which points the way of the bend.
            tilt = up * point * 0.75
            parts.append(s.box("Chevron", (x, 2.2 + up * 0.15, 0.035), (0.12, 0.4, 0.02), black,
                               rotate=(0.0, -tilt, 0.0)))
    s.join("Sign", parts)
    s.export(name)


def fence():
    # A 6 m section of post-and-rail fence from z = -3 to 3: posts at -3 and 0
    # (the next section brings the post at 3), two rails and a top board.
    s.reset()
    post = s.material("FencePost", (0.42, 0.3, 0.2), roughness=0.95)
    rail = s.material("FenceRail", (0.62, 0.48, 0.32), roughness=0.9)
    parts = []
    for z in (-3.0, 0.0):
        parts.append(s.box("Post", (0, 0.6, z), (0.16, 1.3, 0.16), post))
    for y, h in ((0.45, 0.12), (0.85, 0.12), (1.18, 0.08)):
        parts.append(s.box("Rail", (0.09, y, 0), (0.05, h, 6.1), rail))
    s.join("Fence", parts)
    s.export("fence")


def slab(name, size, mat, seed, lean=0.0, turn=0.0, rough=0.12):
    """A squared block of stone with its corners knocked about: a quarry
    wall's bench or a tor's layer, flat-shaded for hard faces."""
    rnd = random.Random(seed)
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    bmesh.ops.subdivide_edges(bm, edges=list(bm.edges), cuts=1, use_grid_fill=True)
    for v in bm.verts:
        k = 1.0 - rough * rnd.random()
        v.co.x *= k
        v.co.y *= 1.0 - rough * rnd.random()
        v.co.z = v.co.z if v.co.z < 0 else v.co.z * (1.0 - 0.5 * rough * rnd.random())
    bmesh.ops.triangulate(bm, faces=bm.faces)
    bmesh.ops.scale(bm, vec=s.game_size(size), verts=bm.verts)
    obj = s.from_bmesh(name, bm, mat)
    obj.rotation_euler = (lean, 0.0, turn)
    return obj


def rock_formation(name, seed, layers):
    # A crag of stacked, weathered slabs, narrowing upwards, with fallen blocks
    # at its foot. Spans about -0.5..0.5 across and 0..1 up: the game scales it.
    # White stone: the game tints it its landscape's rock.
    s.reset()
    rnd = random.Random(seed)
    stone = s.material("Stone", (1.0, 1.0, 1.0), roughness=0.95)
    band = s.material("Band", (0.86, 0.83, 0.78), roughness=0.95)
    parts = []
    y = 0.0
    for i, (w, d, h) in enumerate(layers):
        dx, dz = (rnd.random() - 0.5) * 0.08, (rnd.random() - 0.5) * 0.08
        o = slab("Layer", (w, h, d), band if i % 2 else stone, seed * 10 + i,
                 lean=(rnd.random() - 0.5) * 0.06, turn=(rnd.random() - 0.5) * 0.5)
        o.location = s.game((dx, y + h * 0.5, dz))
        parts.append(o)
        y += h * 0.92
    for i in range(3):
        a = rnd.random() * math.tau
        k = 0.1 + 0.08 * rnd.random()
        o = slab("Fallen", (k * 1.3, k, k), stone, seed * 10 + 50 + i, turn=rnd.random() * 3.0, rough=0.25)
        o.location = s.game((math.cos(a) * 0.45, k * 0.45, math.sin(a) * 0.45))
        parts.append(o)
    s.join("Formation", parts)
    # Stand it on the ground in a unit box (-0.5..0.5 across, 0..1 up), so the
    # game's size is its size in metres and its collider a share of that.
    obj = bpy.context.view_layer.objects.active
    vs = obj.data.vertices
    lo = [min(v.co[a] for v in vs) for a in range(3)]
    hi = [max(v.co[a] for v in vs) for a in range(3)]
    for v in vs:
        for a in range(3):
            t = (v.co[a] - lo[a]) / (hi[a] - lo[a])
            v.co[a] = t if a == 2 else t - 0.5
    s.export(name)


if __name__ == "__main__":
    bend_sign("sign_bend_left", right=False)
    bend_sign("sign_bend_right", right=True)
    fence()
    # A tall tor and a broad, low bench of quarried stone.
    rock_formation("rock_tor", 3, [(0.9, 0.8, 0.28), (0.75, 0.66, 0.24), (0.6, 0.55, 0.22), (0.42, 0.4, 0.2), (0.28, 0.3, 0.14)])
    rock_formation("rock_bench", 8, [(1.6, 1.0, 0.22), (1.3, 0.8, 0.2), (0.9, 0.6, 0.16)])
