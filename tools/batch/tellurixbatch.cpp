// tellurix-batch: modeled against empirical gravity of a project, without a window.

#include "app/console.h"
#include "app/version.h"
#include "model/displayunits.h"
#include "tools/batch/batchproject.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace {
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

const char* const usageText =
    "Usage: tellurix-batch [--set N] [--stats] PROJECT.gravproj\n"
    "\n"
    "Reads a Tellurix project and writes, for every observation set (or only set N,\n"
    "counting from 0), the results text of \"Save results as...\" with its defaults.\n"
    "\n"
    "  --set N   only the observation set at position N\n"
    "  --stats   per set: stations with an empirical value, mean, RMS and largest\n"
    "            absolute value of (empirical - modeled), in the display gravity unit\n"
    "  --help    show this text\n"
    "  --version show the version\n"
    "\n"
    "Messages of the reader go to standard error. Exit status: 0 success, 1 the project\n"
    "or the set could not be read, 2 usage error.\n";

struct Options {
    QString project;
    std::optional<int> set;
    bool stats = false;
    bool help = false;
    bool version = false;
};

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
        } else if (arg == QLatin1String("--set")) {
            bool ok = false;
            const int n = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : -1;
            if (!ok || n < 0) {
                error = QStringLiteral("--set needs a set number (0 or more)");
                return std::nullopt;
            }
            options.set = n;
            ++i;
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
    return options;
}

QString statisticsText(const BatchProject& project, const std::vector<int>& chosen) {
    QString text = QStringLiteral("name\tstations\tmean (%1)\trms (%1)\tmax abs (%1)\n")
                       .arg(gravityUnitLabel());
    for (int index : chosen) {
        const BatchProject::Set& set = project.sets()[static_cast<size_t>(index)];
        const BatchProject::Statistics s = project.statistics(set);
        auto number = [](double v) { return QString::number(gravityToDisplay(v), 'g', 12); };
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                    .arg(set.name, QString::number(s.stations), number(s.mean), number(s.rms),
                         number(s.maxAbs));
    }
    return text;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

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

    setConsoleSink([&err](const QString& text) {
        err << text << '\n';
        err.flush();
    });
    // Before the project sets its own, gravity shows in mGal as in a fresh program window.
    setGravityUnit(1);

    BatchProject project;
    if (!project.read(options->project))
        return exitFailure;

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

    if (options->stats) {
        out << statisticsText(project, chosen);
        return exitSuccess;
    }
    for (size_t k = 0; k < chosen.size(); ++k) {
        if (k > 0)
            out << '\n';
        out << project.resultsText(project.sets()[static_cast<size_t>(chosen[k])]);
    }
    return exitSuccess;
}
