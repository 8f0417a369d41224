# Imports drawings in Blender, headless, and prints one JSON line per file with the extents of
# what the import made (world coordinates, Blender's axes: x, y, z with z up):
#   blender -b --factory-startup --python check_blender.py -- FILE.GLB FILE.DXF ...
# A DXF is imported with the DXF importer. A GLB is imported whole (Blender takes every node
# of the file); its extents are those of the objects of its default scene, the nodes under the
# roots that scene 0 names ("all" gives those of everything imported).
import json
import struct
import sys

import numpy

# Debian's Blender 3.4 importer still names numpy.bool, which numpy 1.24 removed.
if "bool" not in numpy.__dict__:
    numpy.bool = bool

import addon_utils
import bpy


def clear():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    addon_utils.enable("io_import_dxf", default_set=True)


def default_roots(path):
    """The names of the root nodes of the GLB's default scene."""
    with open(path, "rb") as f:
        data = f.read()
    length = struct.unpack_from("<I", data, 12)[0]
    gltf = json.loads(data[20:20 + length])
    scene = gltf.get("scenes", [{}])[gltf.get("scene", 0)]
    return {gltf["nodes"][n].get("name", "") for n in scene.get("nodes", [])}


def root_of(obj):
    while obj.parent is not None:
        obj = obj.parent
    return obj


def extents(roots=None):
    lo = [float("inf")] * 3
    hi = [float("-inf")] * 3
    vertices = 0
    faces = 0
    bpy.context.view_layer.update()
    for obj in bpy.context.scene.objects:
        if roots is not None and root_of(obj).name not in roots:
            continue
        if obj.type == "MESH":
            m = obj.matrix_world
            for v in obj.data.vertices:
                w = m @ v.co
                for i in range(3):
                    lo[i] = min(lo[i], w[i])
                    hi[i] = max(hi[i], w[i])
            vertices += len(obj.data.vertices)
            faces += len(obj.data.polygons)
        elif obj.type == "CURVE":
            m = obj.matrix_world
            for s in obj.data.splines:
                for p in list(s.points) + list(s.bezier_points):
                    w = m @ p.co.to_3d()
                    for i in range(3):
                        lo[i] = min(lo[i], w[i])
                        hi[i] = max(hi[i], w[i])
                    vertices += 1
    size = [hi[i] - lo[i] if hi[i] >= lo[i] else 0.0 for i in range(3)]
    return size, vertices, faces


def main():
    files = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    for f in files:
        clear()
        result = {"file": f}
        try:
            roots = None
            if f.lower().endswith(".glb"):
                r = bpy.ops.import_scene.gltf(filepath=f)
                roots = default_roots(f)
            else:
                r = bpy.ops.import_scene.dxf(filepath=f)
            result["status"] = sorted(r)
            size, vertices, faces = extents(roots)
            result.update(size=size, vertices=vertices, faces=faces)
            result["all"] = extents()[0]
        except Exception as e:  # the import failed: say how
            result["error"] = repr(e)
        print("ZARC-BLENDER " + json.dumps(result), flush=True)


main()
