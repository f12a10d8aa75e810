# SPDX-License-Identifier: GPL-3.0-or-later

"""Tellurix gravity modelling from Python.

Read a project exactly as the program and tellurix-batch read it, change densities, fit them,
compare modeled with measured gravity, and evaluate the program's gravity kernels on numpy
arrays. Everything is in SI units: metres, kg/m^3, kg and m/s^2 (1 mGal = 1e-5 m/s^2).

Conventions: x east, y north, z up (elevations; a buried body has z < 0). Vertical gravity is
positive downward: a body denser than its host below a station gives a positive value.
Densities are contrasts with the host rock. Azimuths are degrees clockwise from north (+y)
toward east (+x) and give a cylinder's or prism's long axis (its strike).

    >>> import tellurix
    >>> project = tellurix.read_project("examples/basin.gravproj")
    >>> line = project.sets[0]
    >>> residual = line.measured - line.modeled()
"""

import os as _os

from . import _tellurix
from ._tellurix import Body, ObservationSet, Project, cloud_gz, cylinder_gz, prism_gz, sphere_gz

__version__ = _tellurix.__version__
__all__ = [
    "Body",
    "ObservationSet",
    "Project",
    "ProjectError",
    "ProjectWarning",
    "TellurixWarning",
    "cloud_gz",
    "cylinder_gz",
    "prism_gz",
    "read_project",
    "sphere_gz",
]


class TellurixWarning(UserWarning):
    """A message the program writes to its Log: the computation went on."""


class ProjectWarning(TellurixWarning):
    """A problem in a project file or a file it names, found while reading: the line was
    skipped or read in part, as the program does. filename and lineno say where."""

    def __init__(self, message, filename=None, lineno=None):
        super().__init__(message)
        self.filename = filename
        self.lineno = lineno


class ProjectError(ValueError):
    """A project that cannot be read (or, with strict=True, a problem in it); filename and
    lineno (None when no line is to blame) say where."""

    def __init__(self, message, filename=None, lineno=None):
        super().__init__(message)
        self.filename = filename
        self.lineno = lineno

    def __str__(self):
        # Without a line the message names the file itself.
        if self.lineno is None:
            return self.args[0]
        return f"{self.filename}, line {self.lineno}: {self.args[0]}"


def read_project(path, *, strict=False):
    """Reads a project file (.gravproj) as the program does and returns a Project.

    The station and point files the project names are read relative to its folder. Problems
    the program reports in its Log (a line it skips or reads in part, a station file it cannot
    load) become ProjectWarning warnings naming the file and line; with strict=True the first
    of them raises ProjectError instead. A file that cannot be opened raises OSError, one that
    is no project at all ProjectError.
    """
    path = _os.path.abspath(_os.fspath(path))
    with open(path, "rb"):
        pass
    return _tellurix._read_project(path, strict)


for _cls in (Body, ObservationSet, Project):
    _cls.__module__ = __name__
