#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the example survey in examples/: a gravity line over a sedimentary basin, a gabbro
intrusion and a sulphide lens, and an aeromagnetic line flown over the same bodies, with
measured values from a "true" model plus deterministic noise, and a project holding a
deliberately imperfect starting model to fit.

The gravity formulas are written out again here, independently of the C++ kernels, so the
example also serves as a cross-check of the program's modeled values. The magnetic line is
computed by tellurix-batch (path in $TELLURIX_BATCH, else build/tools/tellurix-batch) on the true
model, whose project is kept in tests/data so that a test can read the noise back out.
"""
import math
import os
import subprocess
import tempfile

G = 6.67408e-11
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "examples")
TEST_DATA = os.path.join(HERE, "..", "tests", "data")
BATCH = os.environ.get("TELLURIX_BATCH", os.path.join(HERE, "..", "build", "tools",
                                                       "tellurix-batch"))

# The survey's Earth's field (nT, degrees down, degrees east of north): a mid-northern latitude.
EARTH_FIELD = (50000.0, 65.0, 3.0)
# Susceptibilities (SI) of the true model: sediments a little less magnetic than the crystalline
# rock around them, a gabbro with some magnetite, a lens with pyrrhotite. Induced only.
TRUE_SUSCEPTIBILITY = {"basin": -0.002, "gabbro": 0.035, "lens": 0.02}
# What the starting model guesses.
START_SUSCEPTIBILITY = {"basin": -0.002, "gabbro": 0.03, "lens": 0.02}


def cylinder(dx, dz, radius, density):
    # Infinite horizontal line mass along y: 2 G pi R^2 rho dz / r^2 outside the body.
    r2 = dx * dx + dz * dz
    if r2 >= radius * radius:
        return 2 * G * math.pi * radius * radius * dz * density / r2
    return 2 * G * math.pi * dz * density


def polygon(s, h, vertices, density):
    # Talwani-type edge sum for a 2-D polygon, corners clockwise (x right, y up).
    total = 0.0
    n = len(vertices)
    for k in range(n):
        ax, ay = vertices[k]
        bx, by = vertices[(k + 1) % n]
        x1, z1, x2, z2 = ax - s, h - ay, bx - s, h - by
        if (x1 == 0 and z1 == 0) or (x2 == 0 and z2 == 0):
            continue
        r1, r2 = math.hypot(x1, z1), math.hypot(x2, z2)
        if x1 == x2:
            total += x1 * math.log(r2 / r1)
            continue
        t1, t2 = math.atan2(z1, x1), math.atan2(z2, x2)
        if (z1 < 0) != (z2 < 0):
            cross1, cross2 = x1 * z2, x2 * z1
            if cross1 < cross2 and z2 >= 0:
                t1 += 2 * math.pi
            if cross1 > cross2 and z1 >= 0:
                t2 += 2 * math.pi
            if cross1 == cross2:
                continue
        dxe, dze = x2 - x1, z2 - z1
        f = (x1 * z2 - x2 * z1) * dxe / (dze * dze + dxe * dxe)
        total += f * ((t1 - t2) + dze / dxe * math.log(r2 / r1))
    return 2 * G * density * total


def cloud(dx, dy, dz, points, point_mass):
    total = 0.0
    for px, py, pz in points:
        ex, ey, ez = dx - px, dy - py, dz - pz
        p = (ex * ex + ey * ey + ez * ez) ** 1.5
        if p != 0:
            total += ez * G * point_mass / p
    return total


def lens_points(a, b, c, spacing):
    """Grid points filling an ellipsoid with semi-axes a, b, c (metres)."""
    pts = []
    steps = lambda r: range(-int(r // spacing), int(r // spacing) + 1)
    for i in steps(a):
        for j in steps(b):
            for k in steps(c):
                x, y, z = i * spacing, j * spacing, k * spacing
                if (x / a) ** 2 + (y / b) ** 2 + (z / c) ** 2 <= 1.0:
                    pts.append((x, y, z))
    return pts


class Lcg:
    """Deterministic noise so the example is identical on every machine."""

    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (1103515245 * self.state + 12345) % 2**31
        return self.state / 2**31

    def gauss(self):
        return sum(self.uniform() for _ in range(12)) - 6.0


def terrain(x):
    return round(12.0 * math.sin(x / 1300.0) + 4.0 * math.cos(x / 410.0), 2)


def magnetization_line(susceptibility, volume_per_point=None):
    fields = ["magnetization", f"{susceptibility:.12g}", "0", "0", "0"]
    if volume_per_point is not None:
        fields.append(f"{volume_per_point:.12g}")
    return "\t".join(fields)


def field_line():
    return "field\tmagnetic\t" + "\t".join(f"{v:g}" for v in EARTH_FIELD)


def true_model_lines(m, lens_volume_per_point, examples):
    """The true model's bodies as project lines, with their magnetization."""
    item = lambda v: f"{v:.12g}"
    lines = ["\t".join(["PolygonPrismItem", "Sedimentary basin", "true", "true", "#c9a15d",
                        item(m["basin_density"]), item(m["basin_x"]), "0", item(m["basin_z"]),
                        "0"])]
    lines += [f"vertex\t{item(x)}\t{item(z)}" for x, z in m["basin"]]
    lines.append("endvertices")
    lines.append(magnetization_line(TRUE_SUSCEPTIBILITY["basin"]))
    lines.append("\t".join(["CylinderItem", "Gabbro intrusion", "true", "true", "#4f7fbf",
                            item(m["cyl_density"]), item(m["cyl_x"]), "0", item(m["cyl_z"]),
                            "0", item(m["cyl_r"])]))
    lines.append(magnetization_line(TRUE_SUSCEPTIBILITY["gabbro"]))
    lines.append("\t".join(["CloudItem", "Sulphide lens", "true", "true", "#c0504d",
                            examples + "/orebody.txt", "0", item(m["ore_mass"]),
                            item(m["ore_x"]), "0", item(m["ore_z"])]))
    lines.append(magnetization_line(TRUE_SUSCEPTIBILITY["lens"], lens_volume_per_point))
    return lines


def write_magnetic_line(m, lens_volume_per_point):
    """An aeromagnetic line draped 80 m over the ground, a reading every 25 m: the true model's
    anomaly from tellurix-batch, plus a base level and 1 nT of noise. Returns False without the
    batch tool, leaving the line as it was."""
    if not os.access(BATCH, os.X_OK):
        print(f"no tellurix-batch at {BATCH}: the magnetic line is left as it is")
        return False
    stations = [(25.0 * i, terrain(25.0 * i) + 80.0) for i in range(241)]
    examples = os.path.abspath(OUT)
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "flight.txt"), "w", newline="\n") as f:
            f.write("flight\n")
            f.writelines(f"{x:g}\t0\t{z:g}\t-999999\n" for x, z in stations)
        project = ["HEADER", "displayunits\t1\t0\t0\t0", "offset\t0\t0\t0\t0", "MASS"]
        project += true_model_lines(m, lens_volume_per_point, examples)
        project += ["OBSERVATION SETS", "ObservationSet\tflight\tflight.txt\t1\t0", field_line(),
                    "CROSS SECTIONS", "END"]
        with open(os.path.join(tmp, "true.gravproj"), "w", newline="\n") as f:
            f.write("\n".join(project) + "\n")
        out = subprocess.run([BATCH, os.path.join(tmp, "true.gravproj")], check=True,
                             capture_output=True, text=True).stdout
    rows = [line.split("\t") for line in out.splitlines()]
    anomaly = [float(r[4]) for r in rows if len(r) == 5 and r[0] != "x"]
    assert len(anomaly) == len(stations), out[:400]

    noise = Lcg(20261217)
    base_level = 25.0  # nT: what is left of the main field after the reference model
    with open(os.path.join(OUT, "basin-mag.txt"), "w", newline="\n") as f:
        f.write("Basin line A (magnetics in nT, 80 m draped)\n")
        for (x, z), t in zip(stations, anomaly):
            f.write(f"{x:g}\t0\t{z:g}\t{t + base_level + 1.0 * noise.gauss():.2f}\n")

    # The same model read back against the measured line, for the test that only the noise
    # is left.
    project = ["HEADER", "displayunits\t1\t0\t0\t0", "offset\t2\t1\t0\t0", "MASS"]
    project += true_model_lines(m, lens_volume_per_point, "../../examples")
    project += ["OBSERVATION SETS",
                "ObservationSet\tBasin line A magnetics\t../../examples/basin-mag.txt\t1\t0",
                field_line(), "CROSS SECTIONS", "END"]
    with open(os.path.join(TEST_DATA, "example-true-magnetics.gravproj"), "w",
              newline="\n") as f:
        f.write("\n".join(project) + "\n")
    return True


def model_gravity(x, z, m):
    g = polygon(x - m["basin_x"], z - m["basin_z"], m["basin"], m["basin_density"])
    g += cylinder(x - m["cyl_x"], z - m["cyl_z"], m["cyl_r"], m["cyl_density"])
    g += cloud(x - m["ore_x"], 0.0, z - m["ore_z"], m["ore_points"], m["ore_mass"])
    return g


def main():
    os.makedirs(OUT, exist_ok=True)
    lens = lens_points(150.0, 100.0, 60.0, 10.0)
    lens_mass = 4.0 / 3.0 * math.pi * 150 * 100 * 60 * 1500.0
    true_model = dict(
        basin_x=2000.0, basin_z=-5.0, basin_density=-350.0,
        basin=[(-1100, 0), (1000, 0), (650, -650), (0, -950), (-750, -700)],
        cyl_x=3800.0, cyl_z=-900.0, cyl_r=400.0, cyl_density=300.0,
        ore_x=5000.0, ore_z=-250.0, ore_points=lens, ore_mass=lens_mass / len(lens))

    lens_volume_per_point = 4.0 / 3.0 * math.pi * 150 * 100 * 60 / len(lens)
    write_magnetic_line(true_model, lens_volume_per_point)

    noise = Lcg(20261216)
    base_level = 12.3  # mGal: a relative survey tied to an arbitrary base
    with open(os.path.join(OUT, "orebody.txt"), "w", newline="\n") as f:
        for x, y, z in lens:
            f.write(f"{x:g}\t{y:g}\t{z:g}\n")
    with open(os.path.join(OUT, "basin-line.txt"), "w", newline="\n") as f:
        f.write("Basin line A (gravity in mGal)\n")
        for i in range(301):
            x = 20.0 * i
            z = terrain(x)
            if i % 37 == 36:
                f.write(f"{x:g}\t0\t{z:g}\t-999999\n")  # a station the gravimeter missed
                continue
            g = model_gravity(x, z, true_model) * 1e5 + base_level + 0.03 * noise.gauss()
            f.write(f"{x:g}\t0\t{z:g}\t{g:.3f}\n")

    # The starting model is close but not right: the user fits it by dragging.
    basin = [(-1000, 0), (900, 0), (500, -550), (-600, -600)]
    item = lambda v: f"{v:.12g}"
    lines = ["HEADER", "displayunits\t1\t0\t0\t0", "offset\t2\t1\t0\t0", "MASS"]
    lines.append("\t".join(["PolygonPrismItem", "Sedimentary basin", "true", "true", "#c9a15d",
                            item(-300), item(2100), "0", item(-5), "0"]))
    lines += [f"vertex\t{item(x)}\t{item(z)}" for x, z in basin]
    lines.append("endvertices")
    lines.append(magnetization_line(START_SUSCEPTIBILITY["basin"]))
    lines.append("\t".join(["CylinderItem", "Gabbro intrusion", "true", "true", "#4f7fbf",
                            item(300), item(3600), "0", item(-1000), "0", item(350)]))
    lines.append(magnetization_line(START_SUSCEPTIBILITY["gabbro"]))
    lines.append("\t".join(["CloudItem", "Sulphide lens", "true", "true", "#c0504d",
                            "orebody.txt", "0", item(lens_mass / len(lens)), item(5100), "0",
                            item(-300)]))
    lines.append(magnetization_line(START_SUSCEPTIBILITY["lens"], lens_volume_per_point))
    # The gravity line stays the first set: the one a new section shows.
    lines += ["OBSERVATION SETS", "ObservationSet\tBasin line A\tbasin-line.txt\t1\t0",
              "ObservationSet\tBasin line A magnetics\tbasin-mag.txt\t1\t0", field_line(),
              "CROSS SECTIONS",
              "CrossSection\t0\ttrue\t0\t6000\t0\t0\ttrue\t-0.0001\t0.0001\t0\t1e-05\t0\t6000\t200",
              # The section shows the magnetic line in a profile above the gravity one.
              "secondset\t1",
              "END"]
    with open(os.path.join(OUT, "basin-joint.gravproj"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    # The gravity-only project, as it always was: no magnetization lines, one set.
    gravity_only = [l for l in lines if not l.startswith(("magnetization", "field", "secondset"))
                    and "basin-mag.txt" not in l]
    with open(os.path.join(OUT, "basin.gravproj"), "w", newline="\n") as f:
        f.write("\n".join(gravity_only) + "\n")
    print(f"{len(lens)} cloud points, 301 stations written to {os.path.normpath(OUT)}")


if __name__ == "__main__":
    main()
