// SPDX-License-Identifier: GPL-3.0-or-later

// The tellurix Python module: projects read and written as the program does, their bodies and
// station sets, density fits, and the gravity kernels on numpy arrays. Everything is SI.

#include "core/fitting/densityfit.h"
#include "core/fitting/fitbody.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/observations/misfit.h"
#include "core/observations/offsettype.h"
#include "core/observations/stationset.h"
#include "core/support/version.h"
#include "python/arrays.h"
#include "python/kernelfunctions.h"
#include "python/pythonproject.h"
#include "python/pythonwarnings.h"

#include "python/pybind.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace py = pybind11;
using namespace pybind11::literals;

namespace {
using ProjectPtr = std::shared_ptr<PythonProject>;

std::string text(const QString& s) {
    // Converts through QString::toStdString, which yields UTF-8 text.
    return s.toStdString();
}

// Raises the tellurix package's exception class `name`, built from the arguments.
template <typename... Args> [[noreturn]] void raise(const char* name, Args&&... args) {
    // The tellurix package is imported on each call, and the exception instance is built by
    // calling its class with the arguments. For example, raise("ProjectError", message, path,
    // None) makes ProjectError(message, path, None).
    const py::object exception =
        py::module_::import("tellurix").attr(name)(std::forward<Args>(args)...);
    // Sets the Python error indicator to the instance and its own type. Throwing error_already_set
    // then lets pybind11 pass that exact exception to the caller.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
    throw py::error_already_set();
}

// Runs a change of the model and turns what it logged into warnings.
template <typename Change> void changeModel(Change&& change) {
    // The capture starts before the change so that whatever the change logs is collected. If the
    // change throws, no warnings are issued.
    LogCapture capture;
    change();
    issueWarnings(capture.take(), "TellurixWarning");
}

// ---- Bodies ----

// One body of a project; keeps the project alive.
struct Body {
    // Shared ownership keeps the PythonProject alive as long as Python holds any Body. The item
    // pointer does not own anything; it points into that project's items.
    ProjectPtr project;
    MassItem* item;

    // The kind is found from the item's dynamic type; only a CloudItem counts.
    bool isCloud() const { return dynamic_cast<const CloudItem*>(item) != nullptr; }
};

py::object densityOf(const Body& body) {
    // A cloud reports None for density; every other kind reports its density as a float.
    return body.isCloud() ? py::none() : py::object(py::float_(body.item->getDensity()));
}

void setDensity(const Body& body, double density) {
    if (body.isCloud())
        throw py::value_error("a cloud has no density: set its point_mass (kg per point)");
    if (!std::isfinite(density))
        throw py::value_error("density must be a finite number of kg/m^3");
    // The change goes through changeModel so that what the model logs while it updates surfaces as
    // TellurixWarning.
    changeModel([&] { body.item->setDensity(density); });
}

py::object pointMassOf(const Body& body) {
    const auto* cloud = dynamic_cast<const CloudItem*>(body.item);
    // Mirrors densityOf: a cloud reports a float and every other kind reports None.
    return cloud ? py::object(py::float_(cloud->getPointMass())) : py::none();
}

void setPointMass(const Body& body, double kg) {
    auto* cloud = dynamic_cast<CloudItem*>(body.item);
    if (!cloud)
        throw py::value_error("only a cloud has a point_mass; set the density");
    if (!std::isfinite(kg))
        throw py::value_error("point_mass must be a finite number of kg");
    changeModel([&] { cloud->setPointMass(kg); });
}

py::tuple xyz(const Point3D& p) {
    return py::make_tuple(p.x, p.y, p.z);
}

py::tuple strikeOf(const StrikeExtent& strike) {
    return py::make_tuple(strike.ahead, strike.behind);
}

// The geometry under the names the kernel functions take, so that
// tellurix.prism_gz(stations, density=body.density, **body.geometry) evaluates the body alone.
py::dict geometryOf(const Body& body) {
    // The kinds are tried one after another by dynamic_cast. An item of none of the four kinds
    // yields an empty dict. Each call builds new tuples and arrays, so editing them never touches
    // the item.
    py::dict g;
    if (const auto* sphere = dynamic_cast<const SphereItem*>(body.item)) {
        g["centre"] = xyz(sphere->getPosition());
        g["radius"] = sphere->getRadius();
    } else if (const auto* cylinder = dynamic_cast<const CylinderItem*>(body.item)) {
        g["axis"] = xyz(cylinder->getPosition());
        g["azimuth_deg"] = cylinder->getAzimuth();
        g["radius"] = cylinder->getRadius();
        g["strike"] = strikeOf(cylinder->getStrikeExtent());
    } else if (const auto* prism = dynamic_cast<const PolygonPrismItem*>(body.item)) {
        g["axis"] = xyz(prism->getPosition());
        g["azimuth_deg"] = prism->getAzimuth();
        // The prism's corners come out as an (M, 2) array of (across, up), the same shape prism_gz
        // takes.
        g["vertices"] = arrayOf(prism->vertexList(), 2);
        g["strike"] = strikeOf(prism->getStrikeExtent());
    } else if (const auto* cloud = dynamic_cast<const CloudItem*>(body.item)) {
        g["centre"] = xyz(cloud->getPosition());
        g["points"] = arrayOf(cloud->pointList());
    }
    return g;
}

std::string bodyRepr(const Body& body) {
    const MassItem& item = *body.item;
    // std::to_string prints six decimals, so a density of 2670 shows as "2670.000000 kg/m^3".
    const std::string value =
        body.isCloud()
            ? std::to_string(static_cast<const CloudItem&>(item).getPointMass()) + " kg per point"
            : std::to_string(item.getDensity()) + " kg/m^3";
    return "<tellurix.Body '" + text(item.getName()) + "' " + text(item.getTypeName()) + ", " +
           value + (item.isActive() ? "" : ", inactive") + ">";
}

// ---- Station sets ----

struct Set {
    ProjectPtr project;
    StationSet* set;
};

// What a set's field is. Gravity today; every modeled and measured value is in the field's SI
// unit (m/s^2 for gravity).
const char* fieldOf(const Set&) {
    // The argument is ignored: every set reports "gravity".
    return "gravity";
}

py::array_t<double> measuredOf(const Set& s) {
    // The values are copied, so replacing the NODATA_VALUE marker with NaN leaves the set itself
    // unchanged.
    std::vector<double> values = s.set->getEmpiricalData();
    for (double& v : values)
        if (v == NODATA_VALUE)
            v = std::numeric_limits<double>::quiet_NaN();
    return arrayOf(values);
}

// What the batch tool prints as mod: the active bodies' summed effects plus the offset.
py::array_t<double> modeledOf(const Set& s) {
    return arrayOf(s.set->getModeledGravities());
}

py::dict statsOf(const Set& s) {
    // The misfit compares the set's measured list with the same modeled gravities that modeled()
    // returns, so the two agree.
    const Misfit misfit = misfitOf(s.set->empiricalList(), s.set->getModeledGravities());
    return py::dict("name"_a = text(s.set->getName()), "stations"_a = misfit.stations,
                    "mean"_a = misfit.mean, "rms"_a = misfit.rms, "max_abs"_a = misfit.maxAbs);
}

// ---- Projects ----

ProjectPtr readProject(const std::string& path, bool strict) {
    // The project is created shared, so that every Body and Set handed out later can hold it.
    auto project = std::make_shared<PythonProject>();
    // The path is made absolute before reading, while the caller's current directory is still in
    // force. Error messages and path() then show the absolute file.
    const QString source = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    QString problem;
    // Failing to open or recognise the file raises ProjectError(problem, path, None).
    if (!project->readProject(source, problem))
        raise("ProjectError", text(problem), text(source), py::none());
    const std::vector<LoggedMessage> messages = project->takeMessages();
    // In strict mode only the first message is raised, with its line number, or None when the line
    // is 0 or less. The remaining messages are dropped. Otherwise every message becomes a
    // ProjectWarning.
    if (strict && !messages.empty())
        raise("ProjectError", text(messages.front().text), text(source),
              messages.front().line > 0 ? py::object(py::int_(messages.front().line)) : py::none());
    issueWarnings(messages, "ProjectWarning", source);
    return project;
}

void writeProject(const ProjectPtr& project, const std::string& path) {
    // The target is resolved against the caller's directory before writeProject switches to the
    // project's folder.
    const QString target = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    if (!project->writeProject(target))
        throw py::value_error(text(target) + " could not be written");
}

std::vector<Body> bodiesOf(const ProjectPtr& project) {
    std::vector<Body> bodies;
    // Each Body shares the project pointer, so the list stays valid even if the Project object is
    // dropped in Python.
    for (MassItem* item : project->items())
        bodies.push_back({project, item});
    return bodies;
}

Body bodyNamed(const ProjectPtr& project, const std::string& name) {
    // A linear scan that returns the first item whose name matches exactly.
    for (MassItem* item : project->items())
        if (text(item->getName()) == name)
            return {project, item};
    throw py::key_error("the project has no body named \"" + name + "\"");
}

std::vector<Set> setsOf(const ProjectPtr& project) {
    std::vector<Set> sets;
    for (StationSet* set : project->document().stationSets())
        sets.push_back({project, set});
    return sets;
}

py::list statsOfAll(const ProjectPtr& project) {
    py::list stats;
    for (const Set& set : setsOf(project))
        stats.append(statsOf(set));
    return stats;
}

const char* offsetModeOf(const ProjectPtr& project) {
    switch (project->document().offsetType()) {
    case manual:
        return "manual";
    case anchor:
        return "anchor";
    case bestfit:
        break;
    }
    return "bestfit";
}

// The rows of the named bodies, each once, in the order first named; as the batch tool
// finds them.
std::vector<size_t> fittedRows(const ProjectPtr& project, const std::vector<std::string>& names) {
    // An empty list is rejected before any lookup.
    if (names.empty())
        throw py::value_error("fit_densities needs at least one body name");
    const std::vector<MassItem*>& items = project->items();
    std::vector<size_t> rows;
    for (const std::string& name : names) {
        // Each name resolves to the first item bearing it. For example, names ["A", "B", "A"],
        // with A at index 2 and B at index 0, give rows [2, 0].
        const auto found = std::find_if(items.begin(), items.end(), [&name](const MassItem* item) {
            return text(item->getName()) == name;
        });
        if (found == items.end())
            throw py::value_error("the project has no body named \"" + name + "\"");
        // Inactive bodies are rejected, because the error message says they add nothing to fit.
        if (!(*found)->isActive())
            throw py::value_error("\"" + name + "\" is not active, so it adds nothing to fit");
        const auto row = static_cast<size_t>(found - items.begin());
        if (std::find(rows.begin(), rows.end(), row) == rows.end())
            rows.push_back(row);
    }
    return rows;
}

std::vector<int> fittedSets(const ProjectPtr& project,
                            const std::optional<std::vector<int>>& sets) {
    const int count = static_cast<int>(project->document().stationSets().size());
    std::vector<int> chosen;
    // When no sets are given, every set is chosen, in order from 0 to count - 1.
    if (!sets) {
        for (int i = 0; i < count; ++i)
            chosen.push_back(i);
        return chosen;
    }
    for (int index : *sets) {
        // Negative indices raise IndexError; they do not count from the end as Python indexing
        // does. Duplicates are kept once, so [1, 1, 0] becomes [1, 0].
        if (index < 0 || index >= count)
            throw py::index_error("the project has no observation set " + std::to_string(index) +
                                  " (it has " + std::to_string(count) + ")");
        if (std::find(chosen.begin(), chosen.end(), index) == chosen.end())
            chosen.push_back(index);
    }
    return chosen;
}

py::dict fitDensities(const ProjectPtr& project, const std::vector<std::string>& names,
                      bool fitOffset, const std::optional<std::vector<int>>& sets, bool apply) {
    // Names and sets are validated before the capture starts, so those errors raise without
    // issuing any warnings.
    const std::vector<size_t> rows = fittedRows(project, names);
    const std::vector<int> chosen = fittedSets(project, sets);
    LogCapture capture;
    const DensityFitResult fit =
        DensityFit::solve(project->densityFitProblem(rows, chosen, fitOffset));
    // An unsolved fit raises ValueError with its message, before anything is applied.
    if (!fit.solved())
        throw py::value_error(text(fit.message));
    // A solved fit that still carries a message adds it to the capture, so it is issued along with
    // anything logged while the fit is applied.
    if (!fit.message.isEmpty())
        capture.add(fit.message);
    // The bodies, and the offset when it is fitted, change only when apply is true.
    if (apply)
        project->applyDensityFit(rows, fit, fitOffset);
    issueWarnings(capture.take(), "TellurixWarning");
    py::dict values;
    for (size_t k = 0; k < rows.size(); ++k)
        values[py::str(text(project->items()[rows[k]]->getName()))] = fit.values[k];
    return values;
}

std::string projectRepr(const ProjectPtr& project) {
    return "<tellurix.Project '" + text(project->path()) +
           "': " + std::to_string(project->items().size()) + " bodies, " +
           std::to_string(project->document().stationSets().size()) + " observation sets>";
}
} // namespace

PYBIND11_MODULE(_tellurix, m) {
    m.doc() = "The compiled part of the tellurix package; use the package itself.";
    // The version string comes from tellurixVersion, the same source the program uses.
    m.attr("__version__") = tellurixVersion();

    py::class_<Body>(m, "Body", R"(A body of a project, alive as long as the project.

Changing density, point_mass or active changes the project: every set's modeled values
follow at once, as in the program.)")
        .def_property_readonly(
            "name", [](const Body& b) { return text(b.item->getName()); }, "The body's name.")
        .def_property_readonly(
            "kind", [](const Body& b) { return text(b.item->getTypeName()); },
            R"("SphereItem", "CylinderItem", "PolygonPrismItem" or "CloudItem".)")
        .def_property(
            "active", [](const Body& b) { return b.item->isActive(); },
            [](const Body& b, bool on) { changeModel([&] { b.item->setActive(on); }); },
            "Whether the body counts in the modeled values (the tick of the Mass Index).")
        .def_property("density", &densityOf, &setDensity,
                      R"(Density contrast in kg/m^3 (None for a cloud, which has a point_mass).)")
        .def_property("point_mass", &pointMassOf, &setPointMass,
                      "A cloud's mass contrast per point in kg (None for the other kinds).")
        .def_property_readonly(
            "geometry", &geometryOf,
            R"(The shape and place as a new dict, in metres and degrees, under the
names the kernel functions take: a sphere's centre and radius; a cylinder's axis, azimuth_deg,
radius and strike; a prism's axis, azimuth_deg, vertices (an (M, 2) array of (across, up)
relative to the axis) and strike; a cloud's centre and points (a (K, 3) array of offsets).
Changing the dict changes nothing in the project.)")
        .def(
            "gz",
            [](const Body& b, const InputArray& stations) {
                // The body is evaluated on its own, whatever its active flag, using the same
                // station-shape check as the kernel functions.
                return gravityAt(*b.item, rowsFrom(stations, 3, "stations"));
            },
            "stations"_a,
            R"(The body's vertical gravity in m/s^2 (positive downward) at an (N, 3) array of
stations (x east, y north, z up, metres), whether or not it is active.)")
        .def("__repr__", &bodyRepr);

    py::class_<Set>(m, "ObservationSet", "An observation set of a project: stations and values.")
        .def_property_readonly(
            "name", [](const Set& s) { return text(s.set->getName()); }, "The set's name.")
        .def_property_readonly("field", &fieldOf,
                               R"(The quantity the set holds: "gravity" (vertical gravity, m/s^2,
positive downward).)")
        .def_property_readonly(
            "stations", [](const Set& s) { return arrayOf(s.set->pointList()); },
            "A new (N, 3) float64 array of the stations: x east, y north, z up, in metres.")
        .def_property_readonly("measured", &measuredOf,
                               R"(A new (N,) float64 array of the measured values in the field's SI
unit (m/s^2 for gravity), NaN where a station has none.)")
        .def("modeled", &modeledOf,
             R"(The modeled values at the stations as a new (N,) float64 array in the field's SI
unit (m/s^2 for gravity): the active bodies' summed effects plus the project's offset, exactly
what tellurix-batch prints as mod (there in the project's display unit).)")
        .def("stats", &statsOf,
             R"(The misfit of the set as a dict: name, stations (with a measured value), mean,
rms and max_abs of measured minus modeled, in the field's SI unit.)")
        .def("__len__", [](const Set& s) { return s.set->pointList().size(); })
        .def("__repr__", [](const Set& s) {
            return "<tellurix.ObservationSet '" + text(s.set->getName()) +
                   "': " + std::to_string(s.set->pointList().size()) + " stations>";
        });

    // ProjectPtr is the holder type, so Python's Project shares ownership with every Body and Set
    // that refers to it.
    py::class_<PythonProject, ProjectPtr>(m, "Project", R"(A project as the program reads it.

Read with tellurix.read_project(path). The project's station and point files are read from
its folder; the current directory is left as it was.)")
        .def_property_readonly(
            "path", [](const ProjectPtr& p) { return text(p->path()); },
            "The absolute path the project was read from.")
        .def_property_readonly("bodies", &bodiesOf, "The bodies, in the order of the Mass Index.")
        .def("body", &bodyNamed, "name"_a,
             "The first body of that name; KeyError when there is none.")
        .def_property_readonly("sets", &setsOf, "The observation sets, in the project's order.")
        .def_property_readonly(
            "offset", [](const ProjectPtr& p) { return p->document().gravityOffset(); },
            "The offset added to every modeled value, in m/s^2, as its mode finds it.")
        .def_property_readonly(
            "offset_mode", &offsetModeOf,
            R"("bestfit", "anchor" or "manual", as Model > Offset options sets it.)")
        .def("stats", &statsOfAll,
             R"(The misfit of every set, a list of dicts as ObservationSet.stats() gives them (SI),
in the set order; tellurix-batch --stats prints the same in the display unit.)")
        .def("fit_densities", &fitDensities, "names"_a, "fit_offset"_a = false,
             "sets"_a = py::none(), "apply"_a = false,
             R"(Fits the densities of the named bodies (a cloud's mass per point) to the measured
values by bounded linear least squares, exactly as tellurix-batch --fit-density does.

names: a list of body names (the first body of each name). fit_offset: fit the offset too
(applied, it becomes a manual offset). sets: indices of the sets to fit over (default all).
apply: give the bodies the fitted values, as the batch tool does before --write.
Returns {name: value} in kg/m^3 (kg per point for a cloud). ValueError names a body that is
missing or inactive, or why the data cannot determine the fit; a caution about a poorly
determined fit is a warning.)")
        .def("write", &writeProject, "path"_a,
             R"(Writes the project file as the program saves it; station and point files named
relative to the project's folder are named absolutely when the file goes to another folder.)")
        .def("__repr__", &projectRepr);

    // strict has no default here; it must be passed explicitly by whatever calls _read_project.
    m.def("_read_project", &readProject, "path"_a, "strict"_a);
    // The kernel functions are registered on this same compiled module.
    addKernelFunctions(m);
}
