#!/usr/bin/env python3
"""Turns a COLLADA file of the stand-in's DAE export into a POV-Ray scene.

    scripts/dae-to-pov.py <model.dae> <scene.pov> [--azimuth DEG] [--elevation DEG]

Every <triangles> list is read with its positions and its material's diffuse
colour (the export's geometries are already in model coordinates, Z up, metres);
the triangles of one material become one flat-shaded mesh2. The camera looks at
the model's box from the given compass direction (degrees counter-clockwise from
east, 225 looks from the south-west) and height above the horizon, framing the
whole box; the sun stands behind the camera's left shoulder. Only the standard
library is used.
"""
import argparse
import math
import sys
import xml.etree.ElementTree as ET

NS = {"c": "http://www.collada.org/2005/11/COLLADASchema"}


def floats(text):
    return [float(v) for v in (text or "").split()]


def read_model(path):
    root = ET.parse(path).getroot()
    colours = {}
    for effect in root.iterfind(".//c:library_effects/c:effect", NS):
        colour = effect.find(".//c:diffuse/c:color", NS)
        if colour is not None:
            colours["#" + effect.get("id")] = floats(colour.text)[:3]
    materials = {}
    for material in root.iterfind(".//c:library_materials/c:material", NS):
        effect = material.find("c:instance_effect", NS)
        materials[material.get("id")] = colours.get(effect.get("url") if effect is not None else "", [0.8, 0.8, 0.8])
    meshes = {}  # material id -> (points, triangles)
    for geometry in root.iterfind(".//c:library_geometries/c:geometry", NS):
        mesh = geometry.find("c:mesh", NS)
        sources = {s.get("id"): floats(s.find("c:float_array", NS).text) for s in mesh.iterfind("c:source", NS)}
        vertices = mesh.find("c:vertices", NS)
        position_source = vertices.find("c:input[@semantic='POSITION']", NS).get("source")[1:]
        flat = sources[position_source]
        points = [tuple(flat[k:k + 3]) for k in range(0, len(flat), 3)]
        for triangles in mesh.iterfind("c:triangles", NS):
            inputs = triangles.findall("c:input", NS)
            stride = max(int(i.get("offset", "0")) for i in inputs) + 1
            vertex_offset = next(int(i.get("offset", "0")) for i in inputs if i.get("semantic") == "VERTEX")
            indices = [int(v) for v in (triangles.find("c:p", NS).text or "").split()]
            corners = indices[vertex_offset::stride]
            target = meshes.setdefault(triangles.get("material"), ([], []))
            base = len(target[0])
            target[0].extend(points)
            for k in range(0, len(corners) - 2, 3):
                target[1].append((base + corners[k], base + corners[k + 1], base + corners[k + 2]))
    return materials, meshes


def write_scene(out, materials, meshes, azimuth, elevation, aspect):
    points = [p for pts, _ in meshes.values() for p in pts]
    if not points:
        sys.exit("dae-to-pov: the file holds no triangles")
    a, e = math.radians(azimuth), math.radians(elevation)
    # The view's axes in model coordinates: towards the eye, right and up on the picture.
    back = (math.cos(e) * math.cos(a), math.cos(e) * math.sin(a), math.sin(e))
    right = (-math.sin(a), math.cos(a), 0.0)
    up = (back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
          back[0] * right[1] - back[1] * right[0])
    dot = lambda p, q: p[0] * q[0] + p[1] * q[1] + p[2] * q[2]
    across = [dot(p, right) for p in points]
    along = [dot(p, up) for p in points]
    depth = [dot(p, back) for p in points]
    # An axonometric view framing every point with a margin, the picture's width to height as asked.
    x0, x1, y0, y1 = min(across), max(across), min(along), max(along)
    width, height = (x1 - x0) * 1.06, (y1 - y0) * 1.06
    if width / height < aspect:
        width = height * aspect
    else:
        height = width / aspect
    mid = [right[k] * (x0 + x1) / 2 + up[k] * (y0 + y1) / 2 for k in range(3)]
    distance = max(depth) - min(depth) + 10
    eye = [mid[k] + back[k] * (max(depth) + 10) for k in range(3)]
    look = [eye[k] - back[k] * distance for k in range(3)]
    # POV-Ray is left-handed with Y up: model (x, y, z) is written as <x, z, y>.
    def vec(p):
        return "<%.6f,%.6f,%.6f>" % (p[0], p[2], p[1])
    sun = (math.cos(a + 0.6) * 0.6, math.sin(a + 0.6) * 0.6, 1.0)
    out.write("// Written by scripts/dae-to-pov.py\n")
    out.write("#version 3.7;\nglobal_settings { assumed_gamma 1.0 ambient_light rgb <1,1,1> }\n")
    out.write("background { color rgb <1,1,1> }\n")
    out.write("camera { orthographic location %s look_at %s right %s up %s }\n"
              % (vec(eye), vec(look), vec([right[k] * width for k in range(3)]), vec([up[k] * height for k in range(3)])))
    out.write("light_source { %s color rgb <1,0.98,0.94> parallel point_at %s }\n"
              % (vec([mid[k] + sun[k] * distance for k in range(3)]), vec(mid)))
    out.write("light_source { %s color rgb <0.35,0.37,0.42> shadowless }\n" % vec(eye))
    for material, (pts, tris) in sorted(meshes.items()):
        if not tris:
            continue
        r, g, b = materials.get(material, [0.8, 0.8, 0.8])
        out.write("mesh2 {\n  vertex_vectors { %d" % len(pts))
        for p in pts:
            out.write(",\n    " + vec(p))
        out.write("\n  }\n  face_indices { %d" % len(tris))
        for t in tris:
            out.write(",\n    <%d,%d,%d>" % t)
        out.write("\n  }\n  texture { pigment { color rgb <%.4f,%.4f,%.4f> } finish { ambient 0.18 diffuse 0.75 } }\n"
                  "}\n" % (r, g, b))


def main():
    parser = argparse.ArgumentParser(description="COLLADA triangles to a POV-Ray scene")
    parser.add_argument("dae")
    parser.add_argument("pov")
    parser.add_argument("--azimuth", type=float, default=235.0)
    parser.add_argument("--elevation", type=float, default=28.0)
    parser.add_argument("--aspect", type=float, default=1.6, help="the picture's width over its height")
    args = parser.parse_args()
    materials, meshes = read_model(args.dae)
    with open(args.pov, "w", encoding="utf-8") as out:
        write_scene(out, materials, meshes, args.azimuth, args.elevation, args.aspect)


if __name__ == "__main__":
    main()
