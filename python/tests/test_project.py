# SPDX-License-Identifier: GPL-3.0-or-later

"""A project read in Python gives what tellurix-batch gives on the same file: modeled values,
fitted densities, misfit, and the project text it writes."""

import filecmp
import os
import shutil
import tempfile
import unittest
import warnings

import numpy as np

import tellurix
from batchrun import EXAMPLE, EXAMPLES, PRINTED, batch_fit, batch_results, run_batch, write_project

FIT_NAMES = ["Sedimentary basin", "Gabbro intrusion", "Sulphide lens"]


def read_quietly(path, **options):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        return tellurix.read_project(path, **options)


class ScratchFolder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tellurix-python-")
        self.addCleanup(shutil.rmtree, self.folder)

    def example_copy(self):
        """The example's files in the scratch folder; the path of its project there."""
        for name in os.listdir(EXAMPLES):
            shutil.copy(os.path.join(EXAMPLES, name), self.folder)
        return os.path.join(self.folder, "basin.gravproj")


class ModeledAsTheBatchTool(ScratchFolder):
    def assert_like_batch(self, project, path):
        expected = batch_results(path)
        self.assertEqual(len(project.sets), len(expected))
        for line, (stations, measured, modeled) in zip(project.sets, expected):
            np.testing.assert_allclose(line.stations, stations, **PRINTED)
            np.testing.assert_array_equal(np.isnan(line.measured), np.isnan(measured))
            np.testing.assert_allclose(line.measured, measured, **PRINTED)
            np.testing.assert_allclose(line.modeled(), modeled, **PRINTED)

    def test_example(self):
        project = read_quietly(EXAMPLE)
        self.assertEqual(len(project.bodies), 3)
        line = project.sets[0]
        self.assertEqual(line.stations.shape, (len(line), 3))
        self.assertEqual(line.stations.dtype, np.float64)
        self.assertGreater(np.isnan(line.measured).sum(), 0, "the example has stations without g")
        # SI: the example's anomalies are some mGal, so some 1e-5 m/s^2.
        self.assertLess(np.nanmax(np.abs(line.measured)), 1e-3)
        self.assert_like_batch(project, EXAMPLE)

    def test_changed_bodies_are_what_the_batch_tool_reads_back(self):
        # Each change must reach the modeled values at once (caches and offset follow), and the
        # written project must hold it.
        changes = [
            ("density", "Sedimentary basin", -450.0),
            ("active", "Gabbro intrusion", False),
            ("point_mass", "Sulphide lens", 2.5e6),
        ]
        project = read_quietly(EXAMPLE)
        for what, name, value in changes:
            with self.subTest(what=what, body=name):
                before = project.sets[0].modeled()
                setattr(project.body(name), what, value)
                self.assertEqual(getattr(project.body(name), what), value)
                self.assertFalse(np.array_equal(before, project.sets[0].modeled()))
                written = os.path.join(self.folder, f"{what}.gravproj")
                project.write(written)
                self.assert_like_batch(project, written)

    def test_the_module_leaves_the_current_directory_alone(self):
        here = os.getcwd()
        project = read_quietly(EXAMPLE)
        project.write(os.path.join(self.folder, "copy.gravproj"))
        self.assertEqual(os.getcwd(), here)


class Fits(ScratchFolder):
    def test_fit_densities_as_the_batch_tool(self):
        cases = [
            (FIT_NAMES, False),
            (FIT_NAMES, True),
            (["Gabbro intrusion"], False),
            (["Sulphide lens", "Sedimentary basin"], True),
        ]
        for names, fit_offset in cases:
            with self.subTest(names=names, fit_offset=fit_offset):
                project = read_quietly(EXAMPLE)
                before = [body.density for body in project.bodies]
                fitted = project.fit_densities(names, fit_offset=fit_offset)
                expected = batch_fit(EXAMPLE, names, *(["--fit-offset"] if fit_offset else []))
                self.assertEqual(list(fitted), list(expected))
                np.testing.assert_allclose([fitted[n] for n in names],
                                           [expected[n] for n in names], **PRINTED)
                self.assertEqual([body.density for body in project.bodies], before,
                                 "a fit without apply changes nothing")

    def test_applied_fit_writes_what_the_batch_tool_writes(self):
        source = self.example_copy()
        by_batch = os.path.join(self.folder, "by-batch.gravproj")
        by_module = os.path.join(self.folder, "by-module.gravproj")
        run_batch("--fit-density", ",".join(FIT_NAMES), "--fit-offset", "--write", by_batch,
                  source)
        project = read_quietly(source)
        rms_before = project.stats()[0]["rms"]
        fitted = project.fit_densities(FIT_NAMES, fit_offset=True, apply=True)
        self.assertEqual(project.offset_mode, "manual")
        self.assertEqual(project.body("Sulphide lens").point_mass, fitted["Sulphide lens"])
        self.assertLess(project.stats()[0]["rms"], rms_before)
        project.write(by_module)
        self.assertTrue(filecmp.cmp(by_batch, by_module, shallow=False))

    def test_written_project_reads_back_to_the_same_bytes(self):
        source = self.example_copy()
        first = os.path.join(self.folder, "first.gravproj")
        second = os.path.join(self.folder, "second.gravproj")
        read_quietly(source).write(first)
        read_quietly(first).write(second)
        self.assertTrue(filecmp.cmp(first, second, shallow=False))
        # In another folder the station and point files are named absolutely, so it still
        # finds them.
        elsewhere = os.path.join(self.folder, "elsewhere")
        os.mkdir(elsewhere)
        moved = os.path.join(elsewhere, "moved.gravproj")
        read_quietly(source).write(moved)
        with open(moved, encoding="utf-8") as f:
            self.assertIn(os.path.join(self.folder, "basin-line.txt"), f.read())
        np.testing.assert_array_equal(read_quietly(moved).sets[0].modeled(),
                                      read_quietly(source).sets[0].modeled())

    def test_stats_as_the_batch_tool(self):
        project = read_quietly(EXAMPLE)
        lines = run_batch("--stats", EXAMPLE).splitlines()
        self.assertIn("(mGal)", lines[0])
        for stats, row in zip(project.stats(), lines[1:]):
            name, stations, *values = row.split("\t")
            self.assertEqual((stats["name"], stats["stations"]), (name, int(stations)))
            np.testing.assert_allclose([stats["mean"], stats["rms"], stats["max_abs"]],
                                       np.array([float(v) for v in values]) * 1e-5, **PRINTED)

    def test_fits_that_cannot_be_made(self):
        project = read_quietly(EXAMPLE)
        project.body("Gabbro intrusion").active = False
        cases = [
            ([], {}, ValueError, "at least one"),
            (["No such body"], {}, ValueError, "no body named"),
            (["Gabbro intrusion"], {}, ValueError, "not active"),
            (["Sedimentary basin"], {"sets": [1]}, IndexError, "no observation set 1"),
            ("Sedimentary basin", {}, TypeError, ""),
        ]
        for names, options, error, words in cases:
            with self.subTest(names=names, options=options):
                with self.assertRaisesRegex(error, words):
                    project.fit_densities(names, **options)

    def test_values_a_body_refuses(self):
        project = read_quietly(EXAMPLE)
        cases = [
            ("Sulphide lens", "density", 100.0, "point_mass"),
            ("Gabbro intrusion", "point_mass", 1.0, "density"),
            ("Gabbro intrusion", "density", float("nan"), "finite"),
            ("Sulphide lens", "point_mass", float("inf"), "finite"),
        ]
        before = project.sets[0].modeled()
        for name, what, value, words in cases:
            with self.subTest(body=name, what=what, value=value):
                with self.assertRaisesRegex(ValueError, words):
                    setattr(project.body(name), what, value)
        np.testing.assert_array_equal(project.sets[0].modeled(), before)


class ReadingProblems(ScratchFolder):
    STATIONS = [(0.0, 0.0, 0.0, 1.0), (100.0, 0.0, 0.0, None)]
    SPHERE = "SphereItem\tBall\ttrue\ttrue\t#aaaaaa\t500\t50\t0\t-100\t30"
    PRISM = ["PolygonPrismItem\tSlab\ttrue\ttrue\t#aaaaaa\t300\t0\t0\t-50\t0",
             "vertex\t-100\t0", "vertex\t100\t0", "vertex\t100\tdeep", "vertex\t-100\t-40",
             "endvertices"]

    def project_with(self, mass_lines, extra_set=None):
        path = write_project(self.folder, mass_lines, self.STATIONS)
        if extra_set is not None:
            with open(path, encoding="utf-8") as f:
                text = f.read()
            text = text.replace("CROSS SECTIONS", extra_set + "\nCROSS SECTIONS")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return path

    def test_problems_are_warnings_naming_file_and_line(self):
        # Lines 1-4 are the header and MASS; the mass lines start at line 5.
        cases = [
            ("bad radius", [self.SPHERE.replace("\t30", "\tthirty")], None, 5, "Radius"),
            ("bad corner", self.PRISM, None, 8, "Vertex could not be converted"),
            ("missing set file", [self.SPHERE],
             "ObservationSet\tGone\tno-such-file.txt\t1\t0", 8, "no-such-file.txt"),
            ("strike without a body", ["strike\t100\t100", self.SPHERE], None, 5,
             "strike line must follow"),
            ("unknown line after a body", [self.SPHERE, "shade\tdark"], None, 6,
             "no line known to follow"),
        ]
        for label, mass_lines, extra_set, line, words in cases:
            with self.subTest(label):
                path = self.project_with(mass_lines, extra_set)
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    project = tellurix.read_project(path)
                problems = [w for w in caught if issubclass(w.category, tellurix.ProjectWarning)]
                self.assertTrue(problems, f"no warning for {label}")
                first = problems[0]
                self.assertIn(words, str(first.message))
                self.assertEqual((first.filename, first.lineno), (path, line))
                self.assertEqual((first.message.filename, first.message.lineno), (path, line))
                self.assertEqual(len(project.sets[0]), len(self.STATIONS))
                with self.assertRaises(tellurix.ProjectError) as raised:
                    tellurix.read_project(path, strict=True)
                self.assertEqual((raised.exception.filename, raised.exception.lineno),
                                 (path, line))
                self.assertIn(f"line {line}", str(raised.exception))

    def test_clean_project_gives_no_warning(self):
        read_quietly(self.project_with([self.SPHERE]), strict=True)

    def test_files_that_are_no_project(self):
        not_a_project = os.path.join(self.folder, "notes.txt")
        with open(not_a_project, "w", encoding="utf-8") as f:
            f.write("just some notes\n")
        cases = [
            (os.path.join(self.folder, "missing.gravproj"), FileNotFoundError),
            (self.folder, IsADirectoryError),
            (not_a_project, tellurix.ProjectError),
        ]
        for path, error in cases:
            with self.subTest(path=path):
                with self.assertRaises(error) as raised:
                    tellurix.read_project(path)
                self.assertEqual(raised.exception.filename, path)

    def test_warning_filter_can_make_problems_errors(self):
        path = self.project_with([self.SPHERE.replace("\t30", "\tthirty")])
        with warnings.catch_warnings():
            warnings.simplefilter("error", tellurix.ProjectWarning)
            with self.assertRaises(tellurix.ProjectWarning) as raised:
                tellurix.read_project(path)
        self.assertEqual(raised.exception.lineno, 5)

    def test_unwritable_target(self):
        project = read_quietly(self.project_with([self.SPHERE]))
        with self.assertRaisesRegex(ValueError, "could not be written"):
            project.write(os.path.join(self.folder, "no-such-folder", "x.gravproj"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
