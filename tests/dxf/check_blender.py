# Imports drawings in Blender, headless, and prints one JSON line per file with the extents of
# what the import made (world coordinates, Blender's axes: x, y, z with z up):
#   blender -b --factory-startup --python check_blender.py -- FILE.GLB FILE.DXF ...
# A GLB is imported with its default scene as Blender takes it; a DXF with the DXF importer.
import json
import sys

import numpy

# Debian's Blender 3.4 importer still names numpy.bool, which numpy 1.24 removed.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

import addon_utils
import bpy


def clear():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    addon_utils.enable("io_import_dxf", default_set=True)


def extents():
    lo = [float("inf")] * 3
    hi = [float("-inf")] * 3
    vertices = 0
    faces = 0
    bpy.context.view_layer.update()
    for obj in bpy.context.scene.objects:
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
            if f.lower().endswith(".glb"):
                r = bpy.ops.import_scene.gltf(filepath=f)
            else:
                r = bpy.ops.import_scene.dxf(filepath=f)
            result["status"] = sorted(r)
            size, vertices, faces = extents()
            result.update(size=size, vertices=vertices, faces=faces)
        except Exception as e:  # the import failed: say how
            result["error"] = repr(e)
        print("ZARC-BLENDER " + json.dumps(result), flush=True)


main()
