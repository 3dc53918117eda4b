# Shared helpers for the model scripts: an empty scene, materials, bevelled
# boxes, cylinders and the glTF export. Everything is given in the game's
# axes (+Y up, +Z forward, +X left) and turned into Blender's (+Z up) here,
# so the exporter's own turn back gives the game exactly these numbers.
import math
import os
import sys

import bmesh
import bpy
from mathutils import Matrix, Vector


def out_dir():
    """The folder after `--` on Blender's command line (default content/models)."""
    argv = sys.argv
    rest = argv[argv.index("--") + 1:] if "--" in argv else []
    path = rest[0] if rest else os.path.join(os.path.dirname(__file__), "..", "..", "content", "models")
    os.makedirs(path, exist_ok=True)
    return path


def game(v):
    """Game (x, y, z) to Blender (x, -z, y)."""
    return Vector((v[0], -v[2], v[1]))


def game_size(s):
    return Vector((s[0], s[2], s[1]))


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    _materials.clear()


_materials = {}


def material(name, color, metallic=0.0, roughness=0.7, emission=None):
    key = (name, tuple(color), metallic, roughness, tuple(emission) if emission else None)
    if key in _materials:
        return _materials[key]
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (color[0], color[1], color[2], 1.0)
    bsdf.inputs["Metallic"].default_value = metallic
    bsdf.inputs["Roughness"].default_value = roughness
    if emission:
        bsdf.inputs["Emission"].default_value = (emission[0], emission[1], emission[2], 1.0)
        bsdf.inputs["Emission Strength"].default_value = 1.0
    _materials[key] = m
    return m


def _object(name, mesh, mat, parent=None):
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    if mat is not None:
        obj.data.materials.append(mat)
    if parent is not None:
        obj.parent = parent
    return obj


def from_bmesh(name, bm, mat, parent=None):
    """An object of the mesh built in `bm` (which is freed)."""
    mesh = bpy.data.meshes.new(name)
    bm.to_mesh(mesh)
    bm.free()
    return _object(name, mesh, mat, parent)


def empty(name, at, parent=None):
    """A named point the game reads (wheel hubs, cargo bed)."""
    obj = bpy.data.objects.new(name, None)
    bpy.context.scene.collection.objects.link(obj)
    obj.location = game(at)
    if parent is not None:
        obj.parent = parent
    return obj


def box(name, at, size, mat, bevel=0.0, rotate=None, taper=None):
    """A box of `size` full extents centred on `at`; `bevel` rounds its edges
    (metres); `taper` (x, z) shrinks the top face, for cabs and hoods."""
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    bmesh.ops.scale(bm, vec=game_size(size), verts=bm.verts)
    if taper:
        for v in bm.verts:
            if v.co.z > 0:
                v.co.x *= taper[0]
                v.co.y *= taper[1]
    if bevel > 0:
        bmesh.ops.bevel(bm, geom=list(bm.edges), offset=bevel, segments=1, affect='EDGES', clamp_overlap=True)
    obj = from_bmesh(name, bm, mat)
    obj.location = game(at)
    if rotate:
        obj.rotation_euler = rotate
    return obj


def cylinder(name, at, radius, length, mat, axis="x", segments=12, radius2=None):
    """A cylinder (or cone with `radius2`) along the game's `axis`."""
    bm = bmesh.new()
    bmesh.ops.create_cone(bm, cap_ends=True, segments=segments, radius1=radius,
                          radius2=radius if radius2 is None else radius2, depth=length)
    obj = from_bmesh(name, bm, mat)
    obj.location = game(at)
    # Blender's cone stands along its Z, which is the game's Y.
    if axis == "x":
        obj.rotation_euler = (0.0, math.pi / 2, 0.0)
    elif axis == "z":
        obj.rotation_euler = (math.pi / 2, 0.0, 0.0)
    return obj


def sphere(name, at, size, mat, segments=8, rings=6):
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=segments, v_segments=rings, radius=0.5)
    bmesh.ops.scale(bm, vec=game_size(size), verts=bm.verts)
    obj = from_bmesh(name, bm, mat)
    obj.location = game(at)
    return obj


def join(name, objects, parent=None):
    """One mesh node out of many parts: one draw in the game."""
    objects = [o for o in objects if o is not None]
    bpy.ops.object.select_all(action='DESELECT')
    for o in objects:
        o.select_set(True)
    bpy.context.view_layer.objects.active = objects[0]
    bpy.ops.object.join()
    obj = bpy.context.view_layer.objects.active
    obj.name = name
    obj.data.name = name
    # Bake the placement into the vertices, so the node sits at the origin.
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
    bpy.ops.object.shade_flat()
    if parent is not None:
        obj.parent = parent
    return obj


def export(name):
    path = os.path.join(out_dir(), name + ".glb")
    bpy.ops.export_scene.gltf(filepath=path, export_format='GLB', export_apply=True, export_yup=True,
                              export_texcoords=False, export_normals=True, export_colors=True,
                              export_cameras=False, export_lights=False, export_animations=False)
    print("model written:", path)


def pivot(obj, at):
    """Moves a joined node's origin to `at` (game axes) without moving its
    look, so the game can turn the part about that point (a head at the neck)."""
    p = game(at)
    obj.data.transform(Matrix.Translation(-p))
    obj.location = p
    return obj


def gable(name, at, width, length, rise, mat):
    """A pitched roof: a prism with its ridge along the game's Z."""
    bm = bmesh.new()
    w, l = width * 0.5, length * 0.5
    pts = [(-w, 0, -l), (w, 0, -l), (0, rise, -l), (-w, 0, l), (w, 0, l), (0, rise, l)]
    v = [bm.verts.new(game(p)) for p in pts]
    for f in ((0, 2, 1), (3, 4, 5), (0, 1, 4, 3), (1, 2, 5, 4), (2, 0, 3, 5)):
        bm.faces.new([v[i] for i in f])
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    obj = from_bmesh(name, bm, mat)
    obj.location = game(at)
    return obj
