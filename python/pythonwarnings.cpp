// SPDX-License-Identifier: GPL-3.0-or-later

#include "python/pythonwarnings.h"

#include "python/pybind.h"

namespace py = pybind11;

LogCapture::LogCapture(std::function<int()> lineNow) : lineNow(std::move(lineNow)) {
    previous = setConsoleSink([this](const QString& text, ConsoleLine kind) {
        if (kind == ConsoleLine::message)
            add(text);
    });
}

LogCapture::~LogCapture() {
    setConsoleSink(std::move(previous));
}

namespace {
// "Reading Observation Set from file ... ..." tells the Log's reader where a read is; it
// reports no problem.
bool isProgressNote(const QString& text) {
    return text.startsWith(QLatin1String("Reading ")) && text.endsWith(QLatin1String(" ..."));
}
} // namespace

void LogCapture::add(const QString& text) {
    // The Log indents messages that belong to a file with a tab; a warning needs no indent.
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty() && !isProgressNote(trimmed))
        messages.push_back({lineNow ? lineNow() : 0, trimmed});
}

std::vector<LoggedMessage> LogCapture::take() {
    std::vector<LoggedMessage> taken;
    taken.swap(messages);
    return taken;
}

void issueWarnings(const std::vector<LoggedMessage>& messages, const char* category,
                   const QString& filename) {
    if (messages.empty())
        return;
    const py::object warningClass = py::module_::import("tellurix").attr(category);
    const py::object warnings = py::module_::import("warnings");
    for (const LoggedMessage& message : messages) {
        const std::string text = message.text.toStdString();
        if (filename.isEmpty()) {
            // Called from C++, level 1 is the Python line that called the module.
            warnings.attr("warn")(warningClass(text), py::none(), 1);
            continue;
        }
        const py::object line = message.line > 0 ? py::object(py::int_(message.line)) : py::none();
        warnings.attr("warn_explicit")(warningClass(text, filename.toStdString(), line), py::none(),
                                       filename.toStdString(), message.line);
    }
}
