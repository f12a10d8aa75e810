# SPDX-License-Identifier: GPL-3.0-or-later

"""The kernel functions give, bit for bit, what a project holding the same body gives, and what
tellurix-batch prints for it; their conventions and their refusals of bad input."""

import math
import os
import shutil
import tempfile
import unittest
import warnings

import numpy as np

import tellurix
from batchrun import PRINTED, batch_results, write_project

G = 6.67408e-11
INF = math.inf

# Oblique to every body's strike, at several heights, off the axis on both sides, beyond the
# ends of the finite bodies.
STATIONS = np.array([[x, 0.37 * x - 150.0, 12.0 + 0.01 * x] for x in np.linspace(-2000, 2500, 37)]
                    + [[300.0, 900.0, 0.0], [-700.0, -1200.0, 55.5], [10.0, 20.0, -30.0]])

POINTS = np.array([[-40.0, 0.0, 0.0], [0.0, 25.0, -10.0], [35.0, -5.0, 12.5], [0.0, 0.0, 0.0]])

PRISM_VERTICES = [(-350.0, 0.0), (300.0, -20.0), (180.0, -400.0), (-250.0, -330.0)]

# (label, project MASS lines, kernel, its arguments); prism corners as the vertex lines hold them.
BODIES = [
    ("sphere", ["SphereItem\tS\ttrue\ttrue\t#aaaaaa\t450\t120\t-40\t-180\t75"],
     tellurix.sphere_gz, dict(centre=(120.0, -40.0, -180.0), radius=75.0, density=450.0)),
    ("cylinder 2-D oblique", ["CylinderItem\tC\ttrue\ttrue\t#aaaaaa\t-210\t50\t80\t-300\t30\t90"],
     tellurix.cylinder_gz,
     dict(axis=(50.0, 80.0, -300.0), azimuth_deg=30.0, radius=90.0, density=-210.0)),
    ("cylinder 2.75-D", ["CylinderItem\tC\ttrue\ttrue\t#aaaaaa\t-210\t50\t80\t-300\t30\t90",
                         "strike\t600\t250"],
     tellurix.cylinder_gz, dict(axis=(50.0, 80.0, -300.0), azimuth_deg=30.0, radius=90.0,
                                density=-210.0, strike=(600.0, 250.0))),
    ("prism 2-D oblique", ["PolygonPrismItem\tP\ttrue\ttrue\t#aaaaaa\t320\t-100\t60\t-40\t35",
                           *[f"vertex\t{a!r}\t{u!r}" for a, u in PRISM_VERTICES], "endvertices"],
     tellurix.prism_gz, dict(axis=(-100.0, 60.0, -40.0), azimuth_deg=35.0,
                             vertices=PRISM_VERTICES, density=320.0)),
    ("prism 2.75-D oblique", ["PolygonPrismItem\tP\ttrue\ttrue\t#aaaaaa\t320\t-100\t60\t-40\t35",
                              *[f"vertex\t{a!r}\t{u!r}" for a, u in PRISM_VERTICES],
                              "endvertices", "strike\t800\t300"],
     tellurix.prism_gz, dict(axis=(-100.0, 60.0, -40.0), azimuth_deg=35.0,
                             vertices=PRISM_VERTICES, density=320.0, strike=(800.0, 300.0))),
    ("prism 2.5-D, one side infinite", [
        "PolygonPrismItem\tP\ttrue\ttrue\t#aaaaaa\t-150\t0\t0\t-10\t300",
        *[f"vertex\t{a!r}\t{u!r}" for a, u in PRISM_VERTICES], "endvertices", "strike\tinf\t450"],
     tellurix.prism_gz, dict(axis=(0.0, 0.0, -10.0), azimuth_deg=300.0, vertices=PRISM_VERTICES,
                             density=-150.0, strike=(INF, 450.0))),
    ("cloud", ["CloudItem\tL\ttrue\ttrue\t#aaaaaa\tpoints.txt\t0\t2.5e6\t400\t-30\t-220"],
     tellurix.cloud_gz, dict(centre=(400.0, -30.0, -220.0), points=POINTS, point_mass=2.5e6)),
]


class KernelsAsTheProgram(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tellurix-kernels-")
        self.addCleanup(shutil.rmtree, self.folder)
        np.savetxt(os.path.join(self.folder, "points.txt"), POINTS, delimiter="\t", fmt="%r")

    def project_of(self, mass_lines):
        rows = [(*station, None) for station in STATIONS.tolist()]
        return write_project(self.folder, mass_lines, rows)

    def test_each_kind_equals_the_project_and_the_batch_tool(self):
        for label, mass_lines, kernel, arguments in BODIES:
            with self.subTest(label):
                path = self.project_of(mass_lines)
                with warnings.catch_warnings():
                    warnings.simplefilter("error")
                    project = tellurix.read_project(path, strict=True)
                    values = kernel(STATIONS, **arguments)
                self.assertEqual(values.shape, (len(STATIONS),))
                self.assertTrue(np.all(values != 0.0))
                # The same lanes as the program's station sets, bit for bit; the offset is 0.
                np.testing.assert_array_equal(values, project.sets[0].modeled())
                body = project.bodies[0]
                value = {"density": body.density} if body.point_mass is None else {
                    "point_mass": body.point_mass}
                np.testing.assert_array_equal(kernel(STATIONS, **value, **body.geometry), values)
                np.testing.assert_array_equal(body.gz(STATIONS), values)
                [(stations, _, modeled)] = batch_results(path)
                np.testing.assert_allclose(stations, STATIONS, **PRINTED)
                np.testing.assert_allclose(values, modeled, **PRINTED)


class Conventions(unittest.TestCase):
    def test_sphere_and_cylinder_against_their_closed_forms(self):
        # Positive downward for a denser body below, in m/s^2: G M / d^2 and 2 G lambda / d.
        above = np.array([[0.0, 0.0, 0.0]])
        mass = 4.0 / 3.0 * math.pi * 100.0**3 * 500.0
        sphere = tellurix.sphere_gz(above, (0.0, 0.0, -1000.0), 100.0, 500.0)
        self.assertAlmostEqual(sphere[0] / (G * mass / 1000.0**2), 1.0, places=12)
        line_density = math.pi * 100.0**2 * 500.0
        for azimuth in (0.0, 30.0, 90.0):
            cylinder = tellurix.cylinder_gz(above, (0.0, 0.0, -1000.0), azimuth, 100.0, 500.0)
            self.assertAlmostEqual(cylinder[0] / (2.0 * G * line_density / 1000.0), 1.0, places=12)
        self.assertLess(tellurix.sphere_gz(above, (0.0, 0.0, -1000.0), 100.0, -500.0)[0], 0.0)

    def test_one_station_and_station_lists(self):
        one = tellurix.sphere_gz([10.0, 0.0, 0.0], (0.0, 0.0, -100.0), 20.0, 300.0)
        many = tellurix.sphere_gz([[10.0, 0.0, 0.0]] * 2, (0.0, 0.0, -100.0), 20.0, 300.0)
        self.assertEqual(one.shape, (1,))
        np.testing.assert_array_equal(many, [one[0], one[0]])

    def test_counter_clockwise_prism_has_the_opposite_sign_and_warns(self):
        clockwise = tellurix.prism_gz(STATIONS, (0.0, 0.0, 0.0), 20.0, PRISM_VERTICES, 300.0)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            reversed_ = tellurix.prism_gz(STATIONS, (0.0, 0.0, 0.0), 20.0, PRISM_VERTICES[::-1],
                                          300.0)
        self.assertEqual([w.category for w in caught], [tellurix.TellurixWarning])
        self.assertIn("counter-clockwise", str(caught[0].message))
        self.assertEqual(caught[0].filename, __file__)
        np.testing.assert_allclose(reversed_, -clockwise, rtol=1e-12)

    def test_bad_input_is_refused(self):
        sphere = dict(stations=STATIONS, centre=(0.0, 0.0, -100.0), radius=10.0, density=1.0)
        prism = dict(stations=STATIONS, axis=(0.0, 0.0, 0.0), azimuth_deg=0.0,
                     vertices=PRISM_VERTICES, density=1.0)
        cloud = dict(stations=STATIONS, centre=(0.0, 0.0, 0.0), points=POINTS, point_mass=1.0)
        cases = [
            (tellurix.sphere_gz, sphere, dict(stations=np.zeros((4, 2))), ValueError, "stations"),
            (tellurix.sphere_gz, sphere, dict(stations=np.zeros((2, 3, 1))), ValueError,
             "stations"),
            (tellurix.sphere_gz, sphere, dict(radius=-1.0), ValueError, "radius"),
            (tellurix.sphere_gz, sphere, dict(density=math.nan), ValueError, "density"),
            (tellurix.sphere_gz, sphere, dict(centre=(0.0, math.inf, 0.0)), ValueError, "centre"),
            (tellurix.sphere_gz, sphere, dict(centre=(0.0, 0.0)), TypeError, ""),
            (tellurix.prism_gz, prism, dict(vertices=[(0.0, 0.0, 0.0)]), ValueError, "vertices"),
            (tellurix.prism_gz, prism, dict(vertices=[(0.0, math.nan)]), ValueError, "vertices"),
            (tellurix.prism_gz, prism, dict(strike=(-1.0, INF)), ValueError, "strike"),
            (tellurix.prism_gz, prism, dict(strike=(1e13, 10.0)), ValueError, "strike"),
            (tellurix.prism_gz, prism, dict(azimuth_deg=math.nan), ValueError, "azimuth"),
            (tellurix.cylinder_gz, dict(stations=STATIONS, axis=(0.0, 0.0, 0.0), azimuth_deg=0.0,
                                        radius=1.0, density=1.0),
             dict(strike=(math.nan, 5.0)), ValueError, "strike"),
            (tellurix.cloud_gz, cloud, dict(points=np.zeros((3, 2))), ValueError, "points"),
            (tellurix.cloud_gz, cloud, dict(point_mass=math.inf), ValueError, "point_mass"),
        ]
        for kernel, arguments, bad, error, words in cases:
            with self.subTest(kernel=kernel.__name__, bad=bad):
                with self.assertRaisesRegex(error, words):
                    kernel(**{**arguments, **bad})

    def test_empty_and_unknown_stations(self):
        # No station, no value; a station with a coordinate that is no number has no value
        # either, and the others keep theirs.
        self.assertEqual(tellurix.sphere_gz(np.zeros((0, 3)), (0.0, 0.0, -1.0), 1.0, 1.0).shape,
                         (0,))
        stations = STATIONS.copy()
        stations[3, 2] = math.nan
        for _, _, kernel, arguments in BODIES:
            with self.subTest(kernel=kernel.__name__):
                values = kernel(stations, **arguments)
                self.assertTrue(math.isnan(values[3]))
                np.testing.assert_array_equal(np.delete(values, 3),
                                              np.delete(kernel(STATIONS, **arguments), 3))

if __name__ == "__main__":
    unittest.main(verbosity=2)
