#!/usr/bin/python3
"""Reads DXF drawings with ezdxf and reports what a reader finds in them.

    check_dxf.py [--png OUT.PNG] FILE...

For each file it prints
    FILE <path>
    LAYER <name> <colour>            one per layer of the layer table
    COUNT <layer> <entity> <n>       entities of the model space by layer and type
    EXTENT <x0> <y0> <z0> <x1> <y1> <z1>  the corners of the model space's entities
    ERROR <text>                     each audit error and each fix the audit had to make
With --png the first file is drawn with ezdxf's drawing add-on and matplotlib into OUT.PNG,
and "BLANK" is printed when the image holds no drawn pixel. The exit status is 1 when any
file cannot be read, its audit finds anything, or the image is blank.
"""
import collections
import sys

import ezdxf
from ezdxf import recover


def report(path):
    ok = True
    print("FILE", path)
    try:
        doc = ezdxf.readfile(path)
    except Exception as e:  # a reader that cannot load the file at all
        print("ERROR cannot read:", e)
        try:  # say what the lenient reader would have to repair
            _, auditor = recover.readfile(path)
            for err in auditor.errors + auditor.fixes:
                print("ERROR", err.message)
        except Exception:
            pass
        return None, False
    auditor = doc.audit()
    for err in auditor.errors + auditor.fixes:
        print("ERROR", err.message)
        ok = False
    for layer in doc.layers:
        print("LAYER", layer.dxf.name, layer.dxf.color)
    counts = collections.Counter((e.dxf.layer, e.dxftype()) for e in doc.modelspace())
    for (layer, kind), n in sorted(counts.items()):
        print("COUNT", layer, kind, n)
    corners = []
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "3DFACE":
            corners += [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]
        elif kind == "POINT":
            corners.append(e.dxf.location)
        elif kind == "LINE":
            corners += [e.dxf.start, e.dxf.end]
        elif kind == "POLYLINE":
            corners += [v.dxf.location for v in e.vertices]
    if corners:
        lo = [min(c[i] for c in corners) for i in range(3)]
        hi = [max(c[i] for c in corners) for i in range(3)]
        print("EXTENT", *["%.6g" % v for v in lo + hi])
    return doc, ok


def render(doc, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend

    fig = plt.figure(figsize=(6, 6), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(doc.modelspace(), finalize=True)
    fig.canvas.draw()
    pixels = np.asarray(fig.canvas.buffer_rgba())[:, :, :3].reshape(-1, 3)
    fig.savefig(out, dpi=100)
    plt.close(fig)
    background = pixels[0]
    drawn = int((np.abs(pixels.astype(int) - background.astype(int)).sum(axis=1) > 30).sum())
    print("PIXELS", drawn)
    return drawn > 0


def main(argv):
    png = None
    if len(argv) >= 2 and argv[0] == "--png":
        png, argv = argv[1], argv[2:]
    ok = True
    first = None
    for path in argv:
        doc, good = report(path)
        ok = ok and good
        if first is None and doc is not None:
            first = doc
    if png is not None:
        if first is None or not render(first, png):
            print("BLANK")
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
