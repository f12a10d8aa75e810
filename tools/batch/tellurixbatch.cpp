// SPDX-License-Identifier: GPL-3.0-or-later

// tellurix-batch: modeled against empirical gravity of a project, without a window.

// oneTBB before Qt: Qt's emit keyword would break oneTBB's headers.
#include <tbb/global_control.h>

#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/observations/regionalfield.h"
#include "core/observations/stationset.h"
#include "core/support/console.h"
#include "core/support/numbertext.h"
#include "core/support/version.h"
#include "tools/batch/batchfigure.h"
#include "tools/batch/batchproject.h"
#include "tools/batch/batchranks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

const char* const usageText =
    "Usage: tellurix-batch [--set N] [--stats] [--verbose] [--threads N] PROJECT.gravproj\n"
    "       tellurix-batch --fit-density NAME[,NAME...] [--fit-offset] [--regional N]\n"
    "                      [--set N] [--write OUT.gravproj] PROJECT.gravproj\n"
    "       tellurix-batch --fit-susceptibility NAME[,NAME...] [--fit-offset] [--set N]\n"
    "                      [--write OUT.gravproj] PROJECT.gravproj\n"
    "       tellurix-batch [--fit-density NAMES] [--fit-susceptibility NAMES]\n"
    "                      [--fit-remanence NAMES] [--sigma FIELD=VALUE]... [--fit-offset]\n"
    "                      [--regional N] [--set N] [--write OUT.gravproj] PROJECT.gravproj\n"
    "       tellurix-batch --figure OUT.{pdf,svg,png,jpg,tif} [--set N] [--title TEXT]\n"
    "                      [--size WxH] [--dpi N] [--exaggeration F] PROJECT.gravproj\n"
    "\n"
    "Reads a Tellurix project and writes, for every observation set (or only set N,\n"
    "counting from 0), the results text of \"Save results as...\" with its defaults.\n"
    "\n"
    "  --set N   only the observation set at position N\n"
    "  --stats   per set: stations with an empirical value, mean, RMS and largest\n"
    "            absolute value of (empirical - modeled), in the set's unit: the display\n"
    "            gravity unit, E for the vertical gradient, nT for the magnetic anomaly\n"
    "  --verbose also echo every line of the project and station files and say\n"
    "            which file is being read\n"
    "  --threads N  use N threads (default: all cores); the results are the same for\n"
    "            every N. Under mpirun each process takes a share of every set's stations.\n"
    "  --fit-density NAME[,NAME...]\n"
    "            fit the densities (a cloud's mass per point) of the named bodies to the\n"
    "            empirical values by least squares, with the offset as the project sets\n"
    "            it; prints \"name<TAB>value\" per body in kg/m^3 (kg for a cloud). On\n"
    "            standard error, one line per fitted value (the offset and regional\n"
    "            coefficients as \"offset\", \"regional x\", ..., SI units):\n"
    "            \"name<TAB>value<TAB>standard error<TAB>note\", the note empty,\n"
    "            \"at bound\" or \"poorly determined\"; then \"correlation<TAB>name<TAB>\n"
    "            name<TAB>r\" for every pair with |r| above 0.95, and the RMS misfit before\n"
    "            and after. Densities stay within +-3000 kg/m^3 (a cloud: that times the\n"
    "            volume per point). A name picks the first body of that name. --set N\n"
    "            fits over that set only. The fit uses the gravity sets, or the gradient\n"
    "            sets where no gravity set is chosen.\n"
    "  --fit-susceptibility NAME[,NAME...]\n"
    "            the same for the susceptibilities (SI) of the named bodies over the\n"
    "            magnetic sets, their remanence as it is, within +-1 SI; the RMS in nT.\n"
    "  --fit-remanence NAME[,NAME...]\n"
    "            the same for the remanent intensities (A/m) of the named bodies, each\n"
    "            keeping its remanent direction, within 0 and 100 A/m; a body whose\n"
    "            intensity, inclination and declination are all 0 has no direction to\n"
    "            keep and is refused.\n"
    "            Two or three of these options are fitted in one solve, each field with\n"
    "            its own offset and regional and weighted by its noise; a value is then\n"
    "            printed as \"NAME\" (density), \"NAME susceptibility\" or \"NAME\n"
    "            remanent intensity\", and each field's RMS on its own line\n"
    "  --sigma FIELD=VALUE  count the misfit of FIELD (gravity, gradient or magnetic) in\n"
    "            units of VALUE (its display unit: mGal or the project's gravity unit, E,\n"
    "            nT) in place of its sets' noise; may be given once per field. Weights a\n"
    "            field against the others in a joint fit, and its sets against each other\n"
    "            (all then count alike)\n"
    "  --fit-offset  fit the offset and the regional too; they become manual\n"
    "  --regional N  a regional trend of degree N (0 constant, 1 plane, 2 quadratic)\n"
    "            about the stations' centroid besides the offset, fitted with it when the\n"
    "            offset is a best fit or fitted; in a fit, every fitted field gets its\n"
    "            own regional of that degree, otherwise the gravity field\n"
    "  --write OUT.gravproj  write the fitted project (sources named absolutely when\n"
    "            OUT is in another folder)\n"
    "  --figure OUT  draw the cross section of set N (without --set: the set of the\n"
    "            project's first cross section) as a report figure: profile, residuals\n"
    "            and section on one distance axis; written instead of the results text\n"
    "  --title TEXT  the figure's title (default: the set's name)\n"
    "  --size WxH    the figure's size in mm (default 297x210, A4 landscape)\n"
    "  --dpi N       resolution of a picture (default 300)\n"
    "  --exaggeration F  vertical exaggeration of the section (default: a round value\n"
    "            that shows every body and station)\n"
    "  --help    show this text\n"
    "  --version show the version\n"
    "\n"
    "Errors and warnings of the reader go to standard error. Exit status: 0 success, 1 the "
    "project\n"
    "or the set could not be read, the project is cut off (no END line; what it held is\n"
    "printed), a name is no body, the fit failed or OUT could not be written, 2 usage error.\n";

struct Options {
    QString project;
    std::optional<int> set;
    bool stats = false;
    bool verbose = false;
    bool help = false;
    // The bodies each property is fitted for; a property named twice keeps the later names.
    std::vector<std::pair<FittedProperty, QStringList>> fits;
    // Typed per field in its display unit, FieldKind order; 0 for the sets' noise.
    std::array<double, 3> sigmas{};
    bool fitOffset = false;
    std::optional<int> regional;
    QString writePath;
    bool version = false;
    int threads = 0; // all cores
    std::optional<BatchFigureRequest> figure;
    bool figureOptions = false; // --title, --size, --dpi or --exaggeration given
};

// The value of an option that takes one, or an error naming what it needs.
bool optionValue(const QStringList& args, int& i, QString& value, QString& error,
                 const QString& need) {
    if (i + 1 >= args.size() || args.at(i + 1).isEmpty()) {
        error = need;
        return false;
    }
    value = args.at(++i);
    return true;
}

// The figure's own options; false with `error` set when one is wrong, and also false (error
// empty) when `arg` is none of them.
bool parseFigureOption(const QStringList& args, int& i, Options& options, QString& error) {
    const QString& arg = args.at(i);
    QString value;
    if (arg == QLatin1String("--figure")) {
        if (!optionValue(args, i, value, error, QStringLiteral("--figure needs a file name")))
            return false;
        if (figureFormatOf(value) == FigureFormat::unknown) {
            error = QStringLiteral("--figure writes .pdf, .svg, .png, .jpg or .tif files");
            return false;
        }
        if (!options.figure)
            options.figure.emplace();
        // Reading the project moves into its folder; the name means the folder it was typed in.
        options.figure->path = QFileInfo(value).absoluteFilePath();
        return true;
    }
    const bool known = arg == QLatin1String("--title") || arg == QLatin1String("--size") ||
                       arg == QLatin1String("--dpi") || arg == QLatin1String("--exaggeration");
    if (!known)
        return false;
    if (!optionValue(args, i, value, error, arg + QStringLiteral(" needs a value")))
        return false;
    if (!options.figure)
        options.figure.emplace();
    options.figureOptions = true;
    FigurePage& page = options.figure->page;
    bool ok = true;
    if (arg == QLatin1String("--title"))
        options.figure->title = value;
    else if (arg == QLatin1String("--size"))
        ok = parseFigureSize(value, page.size);
    else if (arg == QLatin1String("--dpi"))
        page.dpi = value.toDouble(&ok);
    else
        page.exaggeration = value.toDouble(&ok);
    if (!ok)
        error = QStringLiteral("%1 cannot be %2").arg(arg, value);
    return ok;
}

// The property a fit option names, if `arg` is one.
std::optional<FittedProperty> fitOption(const QString& arg) {
    if (arg == QLatin1String("--fit-density"))
        return FittedProperty::density;
    if (arg == QLatin1String("--fit-susceptibility"))
        return FittedProperty::susceptibility;
    if (arg == QLatin1String("--fit-remanence"))
        return FittedProperty::remanence;
    return std::nullopt;
}

// FIELD=VALUE of --sigma into `sigmas` (display units); false with `error` set when wrong.
bool parseSigma(const QString& text, std::array<double, 3>& sigmas, QString& error) {
    const QString field = text.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    const std::optional<double> value =
        parseFiniteNumber(text.section(QLatin1Char('='), 1).trimmed());
    // The field's word as a project file writes it: the display name of the gradient has two.
    FieldKind kind = FieldKind::gravity;
    if (!RegionalFields::fieldFromName(field, kind) || !text.contains(QLatin1Char('=')) || !value ||
        *value <= 0.0) {
        error = QStringLiteral("--sigma needs FIELD=VALUE, FIELD gravity, gradient or magnetic "
                               "and VALUE above 0, not %1")
                    .arg(text);
        return false;
    }
    sigmas[static_cast<size_t>(kind)] = *value;
    return true;
}

std::optional<Options> parse(const QStringList& args, QString& error) {
    Options options;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--version")) {
            options.version = true;
        } else if (arg == QLatin1String("--stats")) {
            options.stats = true;
        } else if (arg == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (arg == QLatin1String("--set")) {
            bool ok = false;
            const int n = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : -1;
            if (!ok || n < 0) {
                error = QStringLiteral("--set needs a set number (0 or more)");
                return std::nullopt;
            }
            options.set = n;
            ++i;
        } else if (arg == QLatin1String("--threads")) {
            bool ok = false;
            const int n = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : -1;
            if (!ok || n < 1) {
                error = QStringLiteral("--threads needs a thread count (1 or more)");
                return std::nullopt;
            }
            options.threads = n;
            ++i;
        } else if (const std::optional<FittedProperty> property = fitOption(arg)) {
            QString names;
            if (!optionValue(args, i, names, error, arg + QStringLiteral(" needs body names")))
                return std::nullopt;
            auto& fits = options.fits;
            fits.erase(std::remove_if(fits.begin(), fits.end(),
                                      [&](const auto& f) { return f.first == *property; }),
                       fits.end());
            fits.emplace_back(*property, names.split(QLatin1Char(',')));
        } else if (arg == QLatin1String("--sigma")) {
            QString value;
            if (!optionValue(args, i, value, error,
                             QStringLiteral("--sigma needs FIELD=VALUE, e.g. magnetic=2")) ||
                !parseSigma(value, options.sigmas, error))
                return std::nullopt;
        } else if (arg == QLatin1String("--fit-offset")) {
            options.fitOffset = true;
        } else if (arg == QLatin1String("--regional")) {
            bool ok = false;
            const int n = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : -1;
            if (!ok || n < 0 || n > RegionalField::maximumDegree) {
                error = QStringLiteral("--regional needs a degree: 0, 1 or 2");
                return std::nullopt;
            }
            options.regional = n;
            ++i;
        } else if (arg == QLatin1String("--write")) {
            if (!optionValue(args, i, options.writePath, error,
                             QStringLiteral("--write needs a file name")))
                return std::nullopt;
        } else if (parseFigureOption(args, i, options, error)) {
        } else if (!error.isEmpty()) {
            return std::nullopt;
        } else if (arg.startsWith(QLatin1String("-")) && arg.size() > 1) {
            error = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        } else if (options.project.isEmpty()) {
            options.project = arg;
        } else {
            error = QStringLiteral("only one project can be read at a time");
            return std::nullopt;
        }
    }
    if (!options.help && !options.version && options.project.isEmpty()) {
        error = QStringLiteral("no project given");
        return std::nullopt;
    }
    const bool fitting = !options.fits.empty();
    if (!fitting && (options.fitOffset || !options.writePath.isEmpty() ||
                     std::any_of(options.sigmas.begin(), options.sigmas.end(),
                                 [](double sigma) { return sigma > 0.0; }))) {
        error = QStringLiteral("--fit-offset, --sigma and --write go with --fit-density");
        return std::nullopt;
    }
    if (options.figureOptions && options.figure && options.figure->path.isEmpty()) {
        error = QStringLiteral("--title, --size, --dpi and --exaggeration go with --figure");
        return std::nullopt;
    }
    if (fitting && options.stats) {
        error = QStringLiteral("--stats and --fit-density cannot be combined");
        return std::nullopt;
    }
    return options;
}

// Each set in its own field's unit: a header line names the unit, and comes again wherever
// the unit changes from one set to the next.
QString statisticsText(const BatchProject& project, const std::vector<int>& chosen) {
    QString text;
    QString headerUnit;
    for (int index : chosen) {
        const BatchProject::Set& set = project.sets()[static_cast<size_t>(index)];
        // A set whose field is unknown has no unit of its own (and no modeled values): it
        // goes under the header before it rather than pass for gravity.
        const QString unit = set.usable || text.isEmpty() ? fieldUnitLabel(set.field) : headerUnit;
        if (text.isEmpty() || unit != headerUnit)
            text += QStringLiteral("name\tstations\tmean (%1)\trms (%1)\tmax abs (%1)\n").arg(unit);
        headerUnit = unit;
        const BatchProject::Statistics s = project.statistics(set);
        // Without a measured value there is nothing to average: a 0 would read as a perfect fit.
        auto number = [&s, &set](double v) {
            return s.stations > 0 ? QString::number(fieldToDisplay(set.field, v), 'g', 12)
                                  : QStringLiteral("-");
        };
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                    .arg(set.name, QString::number(s.stations), number(s.mean), number(s.rms),
                         number(s.maxAbs));
    }
    if (text.isEmpty())
        text = QStringLiteral("name\tstations\tmean (%1)\trms (%1)\tmax abs (%1)\n")
                   .arg(gravityUnitLabel());
    return text;
}

// What was read is printed all the same, but a script must not take a project that ends
// before its END line for a whole one.
int cutOffStatus(const BatchProject& project, QTextStream& err) {
    if (!project.isCutOff())
        return exitSuccess;
    err << "tellurix-batch: the project is cut off: it ends before its END line, so only what "
           "came before was read\n";
    return exitFailure;
}

// Per fitted value "name, value, standard error, note", then the strongly correlated pairs.
QString uncertaintyText(const FitUncertainty& u) {
    auto number = [](double v) { return QString::number(v, 'g', 12); };
    QString text;
    for (size_t k = 0; k < u.size(); ++k)
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(u.names[k], number(u.values[k]), number(u.standardErrors[k]),
                         FitUncertainty::noteText(u.note(k)));
    for (const auto& [i, j] : u.strongPairs())
        text += QStringLiteral("correlation\t%1\t%2\t%3\n")
                    .arg(u.names[i], u.names[j], QString::number(u.correlation(i, j), 'f', 4));
    return text;
}

// The fit, its failure or caution written to `err`.
DensityFitResult solvedFit(const DensityFitProblem& problem, QTextStream& err) {
    const DensityFitResult fit = DensityFit::solve(problem);
    if (!fit.message.isEmpty())
        err << "tellurix-batch: " << fit.message << '\n';
    return fit;
}

// The bodies the names pick, each once; false (with the reason written) when one picks none.
bool bodiesNamed(const BatchProject& project, const QStringList& names, std::vector<size_t>& bodies,
                 QTextStream& err) {
    for (const QString& name : names) {
        const auto& items = project.items();
        const auto found = std::find_if(items.begin(), items.end(), [&name](const auto& item) {
            return item->getName() == name;
        });
        if (found == items.end()) {
            err << "tellurix-batch: the project has no body named \"" << name << "\"\n";
            return false;
        }
        if (!(*found)->isActive()) {
            err << "tellurix-batch: \"" << name << "\" is not active, so it adds nothing to fit\n";
            return false;
        }
        const auto index = static_cast<size_t>(found - items.begin());
        if (std::find(bodies.begin(), bodies.end(), index) == bodies.end())
            bodies.push_back(index);
    }
    return true;
}

// The sigmas typed, in SI.
PropertyFit::FieldSigmas sigmasOf(const Options& options) {
    PropertyFit::FieldSigmas sigmas{};
    for (FieldKind field : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic}) {
        const auto f = static_cast<size_t>(field);
        if (options.sigmas[f] > 0.0)
            sigmas[f] = fieldFromDisplay(field, options.sigmas[f]);
    }
    return sigmas;
}

// The fitted values of every option, densities first, then susceptibilities and remanent
// intensities, whatever the order of the options; false (with the reason written) when
// a name picks no body or a remanence has no direction to keep.
bool unknownsOf(const BatchProject& project, const Options& options,
                std::vector<PropertyFit::Unknown>& unknowns, QTextStream& err) {
    std::vector<std::pair<FittedProperty, QStringList>> fits = options.fits;
    std::sort(fits.begin(), fits.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [property, names] : fits) {
        std::vector<size_t> bodies;
        if (!bodiesNamed(project, names, bodies, err))
            return false;
        for (size_t body : bodies) {
            const MassItem& item = *project.items()[body];
            if (property == FittedProperty::remanence && !PropertyFit::hasRemanentDirection(item)) {
                err << "tellurix-batch: \"" << item.getName()
                    << "\" has no remanent direction to keep (its remanent intensity, "
                       "inclination and declination are 0); give it one first\n";
                return false;
            }
            unknowns.push_back(PropertyFit::defaultUnknown(item, body, property));
        }
    }
    return true;
}

void writeFitTail(const DensityFitProblem& problem, const DensityFitResult& fit, QTextStream& err) {
    if (!problem.weights.empty())
        err << "chi-square per station: " << QString::number(fit.chiSquarePerStation, 'g', 6)
            << '\n';
}

int writeFitted(BatchProject& project, const Options& options, QTextStream& err) {
    if (!options.writePath.isEmpty() && !project.write(options.writePath)) {
        err << "tellurix-batch: could not write " << options.writePath << '\n';
        return exitFailure;
    }
    return exitSuccess;
}

// Several properties in one fit: each value on standard output by the name the fit gives it
// ("NAME susceptibility" for a susceptibility), each field's misfit on standard error in its
// unit.
int fitJointly(BatchProject& project, const Options& options, const std::vector<int>& sets,
               QTextStream& out, QTextStream& err) {
    std::vector<PropertyFit::Unknown> unknowns;
    if (!unknownsOf(project, options, unknowns, err))
        return exitFailure;
    PropertyFit::Layout layout;
    const DensityFitProblem problem =
        project.propertyFitProblem(unknowns, sets, options.fitOffset, layout, sigmasOf(options));
    const DensityFitResult fit = solvedFit(problem, err);
    if (!fit.solved())
        return exitFailure;
    for (size_t k = 0; k < fit.values.size(); ++k)
        out << problem.names[k] << '\t' << QString::number(fit.values[k], 'g', 12) << '\n';
    err << uncertaintyText(fit.uncertainty);
    DensityFitResult before = fit;
    before.values = problem.current;
    before.offset = problem.currentOffset;
    before.trend = problem.currentTrend;
    for (FieldKind field : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic}) {
        if (layout.fieldRows[static_cast<size_t>(field)].empty())
            continue;
        auto misfit = [&](const DensityFitResult& r) {
            return QString::number(
                       fieldToDisplay(field, PropertyFit::fieldRms(problem, layout, r, field)), 'g',
                       6) +
                   ' ' + fieldUnitLabel(field);
        };
        err << fieldName(field) << " RMS before: " << misfit(before) << '\n'
            << fieldName(field) << " RMS after: " << misfit(fit) << '\n';
    }
    writeFitTail(problem, fit, err);
    project.applyPropertyFit(unknowns, fit, options.fitOffset, layout);
    return writeFitted(project, options, err);
}

// The field a fit of this property is made against over these sets.
FieldKind fittedField(const BatchProject& project, FittedProperty property,
                      const std::vector<int>& sets) {
    return property == FittedProperty::density ? project.densityField(sets) : FieldKind::magnetic;
}

// Fits, prints and optionally writes; returns the exit status.
int fitDensities(BatchProject& project, const Options& options, const std::vector<int>& sets,
                 QTextStream& out, QTextStream& err) {
    if (options.fits.size() > 1)
        return fitJointly(project, options, sets, out, err);
    std::vector<PropertyFit::Unknown> unknowns;
    if (!unknownsOf(project, options, unknowns, err))
        return exitFailure;
    std::vector<size_t> bodies;
    for (const PropertyFit::Unknown& u : unknowns)
        bodies.push_back(u.item);
    const FittedProperty property = options.fits.front().first;
    const FieldKind field = fittedField(project, property, sets);
    const bool anySet = std::any_of(sets.begin(), sets.end(), [&](int index) {
        return project.document().stationSets()[static_cast<size_t>(index)]->measures(field);
    });
    if (!anySet) {
        err << "tellurix-batch: no " << fieldName(field) << " set to fit to\n";
        return exitFailure;
    }
    const DensityFitProblem problem =
        project.fitProblem(bodies, sets, options.fitOffset, property, field, sigmasOf(options));
    const DensityFitResult fit = solvedFit(problem, err);
    if (!fit.solved())
        return exitFailure;
    for (size_t k = 0; k < bodies.size(); ++k)
        out << project.items()[bodies[k]]->getName() << '\t'
            << QString::number(fit.values[k], 'g', 12) << '\n';
    err << uncertaintyText(fit.uncertainty);
    auto misfit = [field](double v) {
        return QString::number(fieldToDisplay(field, v), 'g', 6) + ' ' + fieldUnitLabel(field);
    };
    err << "RMS before: " << misfit(fit.rmsBefore) << '\n'
        << "RMS after: " << misfit(fit.rmsAfter) << '\n';
    writeFitTail(problem, fit, err);
    project.applyFit(bodies, fit, options.fitOffset, property, field);
    return writeFitted(project, options, err);
}
} // namespace

// Under mpirun every rank computes its share of each set's stations, and rank 0 gathers the
// shares in station order. Every station's sum is made by the same code whichever rank makes
// it, so the bits do not depend on the split. The shares of all sets are computed before the
// ranks first talk, so that starting MPI overlaps the reading and the computing.
std::vector<std::vector<double>> ownShares(const BatchProject& project, const BatchRanks& ranks) {
    std::vector<std::vector<double>> shares;
    for (const StationSet* set : project.document().stationSets()) {
        const auto [begin, end] = ranks.share(set->pointList().size());
        shares.push_back(set->sumsOver(begin, end));
    }
    return shares;
}

// Each set's sums joined from every rank's share, on rank 0; the sets come in document order.
BatchProject::SetSums gatheredSums(const BatchRanks& ranks,
                                   const std::vector<std::vector<double>>& shares) {
    return [&ranks, &shares, next = size_t(0)](const StationSet& set) mutable {
        return ranks.gatherShares(shares.at(next++), set.pointList().size());
    };
}

// Set when this rank read the project but another could not: the user hears why from that one.
bool failedElsewhere = false;

// The ranks' last exchange, made once: every rank learns the worst status of all, and rank 0
// the messages of ranks that failed where it did not. MPI then ends in the background.
class LastExchange {
public:
    LastExchange(const BatchRanks& ranks, const QString& quietErr)
        : ranks(ranks), quietErr(quietErr) {}

    // The worst status of all ranks; this rank's `status` counts only in the first call.
    int settle(int status) {
        if (!worst) {
            worst = ranks.worstStatus(status);
            said =
                ranks.gatherTexts(status == exitSuccess ? std::string() : quietErr.toStdString());
            ranks.finish();
        }
        return *worst;
    }

    // On rank 0: what the other ranks said, each with its rank.
    void report(QTextStream& err) const {
        for (size_t r = 1; r < said.size(); ++r)
            if (!said[r].empty())
                err << "tellurix-batch: process " << r << " of " << ranks.size() << " failed:\n"
                    << QString::fromStdString(said[r]);
    }

private:
    const BatchRanks& ranks;
    const QString& quietErr;
    std::optional<int> worst;
    std::vector<std::string> said;
};

// The whole run on one rank; returns its exit status. Only rank 0 writes results. Once only
// the writing of results remains, rank 0 tells `exchange` its status, so that the ranks end
// MPI while it writes.
int run(const BatchRanks& ranks, QTextStream& out, QTextStream& err, LastExchange* exchange) {
    QString error;
    const std::optional<Options> options = parse(QCoreApplication::arguments(), error);
    if (!options) {
        err << "tellurix-batch: " << error << "\n\n" << usageText;
        return exitUsage;
    }
    if (options->help) {
        out << usageText;
        return exitSuccess;
    }
    if (options->version) {
        out << "tellurix-batch " << tellurixVersion() << '\n';
        return exitSuccess;
    }

    // A script reading standard error wants what went wrong, not a copy of its own files.
    const bool verbose = options->verbose;
    setConsoleSink([&err, verbose](const QString& text, ConsoleLine kind) {
        if (kind != ConsoleLine::message && !verbose)
            return;
        err << text << '\n';
        err.flush();
    });
    setConsoleEchoesWanted(verbose);
    // Before the project sets its own, gravity shows in mGal as in a fresh program window.
    setGravityUnit(1);

    std::optional<tbb::global_control> threadLimit;
    if (options->threads > 0)
        threadLimit.emplace(tbb::global_control::max_allowed_parallelism,
                            static_cast<size_t>(options->threads));

    const bool fitting = !options->fits.empty();
    // A fit and a figure run on rank 0 alone.
    const bool rootAlone = fitting || options->figure;
    if (rootAlone && !ranks.root())
        return exitSuccess;
    BatchProject project;
    // Results and statistics need each station's sum alone; a fit needs every body's effect.
    project.setEffectColumnsKept(fitting);
    const bool read = project.readModel(options->project);
    if (rootAlone || ranks.lone()) {
        if (!read)
            return exitFailure;
        project.computeModel();
    } else {
        const std::vector<std::vector<double>> shares =
            read ? ownShares(project, ranks) : std::vector<std::vector<double>>();
        if (ranks.worstStatus(read ? exitSuccess : exitFailure) != exitSuccess) {
            failedElsewhere = read;
            return exitFailure;
        }
        if (!ranks.root()) {
            const auto& sets = project.document().stationSets();
            for (size_t k = 0; k < sets.size(); ++k)
                ranks.gatherShares(shares[k], sets[k]->pointList().size());
            return exitSuccess;
        }
        project.computeModel(gatheredSums(ranks, shares));
    }

    std::vector<int> chosen;
    const int setCount = static_cast<int>(project.sets().size());
    if (options->set) {
        if (*options->set >= setCount) {
            err << "tellurix-batch: the project has no observation set " << *options->set
                << " (it has " << setCount << ")\n";
            return exitFailure;
        }
        chosen.push_back(*options->set);
    } else {
        for (int i = 0; i < setCount; ++i)
            chosen.push_back(i);
    }
    // In a fit every fitted field gets the regional; otherwise the gravity field.
    if (options->regional) {
        std::vector<FieldKind> fields{FieldKind::gravity};
        if (fitting) {
            fields.clear();
            for (const auto& fit : options->fits)
                fields.push_back(fittedField(project, fit.first, chosen));
        }
        for (FieldKind field : fields)
            project.setRegionalDegree(*options->regional, field);
    }

    if (options->figure) {
        if (fitting) {
            const int status = fitDensities(project, *options, chosen, out, err);
            if (status != exitSuccess)
                return status;
        }
        if (options->stats)
            out << statisticsText(project, chosen);
        const QString problem = writeBatchFigure(project, *options->figure, options->set);
        if (!problem.isEmpty()) {
            err << "tellurix-batch: " << problem << '\n';
            return exitFailure;
        }
        return cutOffStatus(project, err);
    }
    if (fitting) {
        const int status = fitDensities(project, *options, chosen, out, err);
        return status == exitSuccess ? cutOffStatus(project, err) : status;
    }
    if (exchange)
        exchange->settle(project.isCutOff() ? exitFailure : exitSuccess);
    if (options->stats) {
        out << statisticsText(project, chosen);
        return cutOffStatus(project, err);
    }
    for (size_t k = 0; k < chosen.size(); ++k) {
        if (k > 0)
            out << '\n';
        project.writeResults(project.sets()[static_cast<size_t>(chosen[k])], out);
    }
    return cutOffStatus(project, err);
}

int main(int argc, char* argv[]) {
    const std::unique_ptr<QCoreApplication> app = makeBatchApplication(argc, argv);
    // After the application: MPI starts on a thread of its own and reads the environment, which
    // the application may still set.
    const BatchRanks ranks;
    if (ranks.lone()) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return run(ranks, out, err, nullptr);
    }
    // Rank 0 speaks for the run. The others keep what they would say; it reaches the user
    // through rank 0 when such a rank fails where rank 0 did not.
    QString quietOut, quietErr;
    std::unique_ptr<QTextStream> out = ranks.root() ? std::make_unique<QTextStream>(stdout)
                                                    : std::make_unique<QTextStream>(&quietOut);
    std::unique_ptr<QTextStream> err = ranks.root() ? std::make_unique<QTextStream>(stderr)
                                                    : std::make_unique<QTextStream>(&quietErr);
    LastExchange exchange(ranks, quietErr);
    const int status = run(ranks, *out, *err, &exchange);
    out->flush();
    err->flush();
    setConsoleSink(nullptr);
    const int worst = exchange.settle(status);
    if (ranks.root() && (status == exitSuccess || failedElsewhere))
        exchange.report(*err);
    err->flush();
    return std::max(worst, status);
}
