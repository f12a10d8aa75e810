# SPDX-License-Identifier: GPL-3.0-or-later

"""What the Python tests share: running the batch tool of this build and reading its output,
and small projects written into a scratch folder."""

import os
import subprocess

import numpy as np

BATCH = os.environ["TELLURIX_BATCH"]
EXAMPLES = os.environ["TELLURIX_EXAMPLES"]
EXAMPLE = os.path.join(EXAMPLES, "basin.gravproj")

# The batch tool prints 12 significant digits.
PRINTED = dict(rtol=1e-11, atol=0.0)

GRAVITY_UNITS = {"m/s²": 1.0, "m/s^2": 1.0, "mGal": 1e-5}
DISTANCE_UNITS = {"m": 1.0, "ft": 0.3048}


def run_batch(*args):
    """The batch tool's standard output; fails the test with its standard error otherwise."""
    done = subprocess.run([BATCH, *args], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise AssertionError(f"tellurix-batch {' '.join(args)} failed: {done.stderr}")
    return done.stdout


def batch_results(project):
    """Per set of the project: (stations, measured, modeled) in SI from the batch tool's
    results text, NaN where a station has no measured value."""
    sets = []
    for block in run_batch(project).strip().split("\n\n"):
        lines = block.splitlines()
        distance = DISTANCE_UNITS[lines[1].split(": ")[1]]
        gravity = GRAVITY_UNITS[lines[2].split(": ")[1]]
        nodata = lines[3].split(": ")[1]
        assert lines[4].split("\t") == ["x", "y", "z", "emp", "mod"], lines[4]
        rows = [line.split("\t") for line in lines[5:]]
        stations = np.array([[float(v) for v in row[:3]] for row in rows]) * distance
        measured = np.array([np.nan if row[3] == nodata else float(row[3]) for row in rows])
        modeled = np.array([float(row[4]) for row in rows])
        sets.append((stations, measured * gravity, modeled * gravity))
    return sets


def batch_fit(project, names, *more):
    """{name: value} that tellurix-batch --fit-density prints."""
    out = run_batch("--fit-density", ",".join(names), *more, project)
    return {name: float(value) for name, value in (line.split("\t") for line in out.splitlines())}


def write_project(folder, mass_lines, stations, offset="offset\t0\t0\t0\t0", name="model"):
    """A project in `folder` with the given MASS lines and one set of stations (x, y, z, g in
    m and mGal, None for no value), its offset manual and zero unless told; returns its path."""
    with open(os.path.join(folder, name + "-stations.txt"), "w", encoding="utf-8") as f:
        f.write("Test line\n")
        for x, y, z, g in stations:
            f.write(f"{x!r}\t{y!r}\t{z!r}\t{-999999 if g is None else g!r}\n")
    text = "\n".join(
        ["HEADER", "displayunits\t1\t0\t0\t0", offset, "MASS", *mass_lines, "OBSERVATION SETS",
         f"ObservationSet\tTest line\t{name}-stations.txt\t1\t0", "CROSS SECTIONS", "END", ""])
    path = os.path.join(folder, name + ".gravproj")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path
