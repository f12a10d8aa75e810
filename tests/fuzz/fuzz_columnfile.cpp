// SPDX-License-Identifier: GPL-3.0-or-later

#include "fuzzsupport.h"

#include "core/files/columnfilereader.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The layout is guessed from the input itself, as the import dialog does, and one fixed
// layout per delimiter reads it too, so both the guesser and the reader meet every input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzInput(data, size);
    QStringList head;
    {
        QTextStream in(bytes);
        QString line;
        while (head.size() < 50 && in.readLineInto(&line))
            head << line;
    }
    (void)ColumnFileReader::looksLikeObservationFile(head);
    std::vector<ColumnLayout> layouts = {ColumnFileReader::guessLayout(head)};
    for (ColumnDelimiter d : {ColumnDelimiter::tab, ColumnDelimiter::comma,
                              ColumnDelimiter::semicolon, ColumnDelimiter::space}) {
        ColumnLayout layout;
        layout.delimiter = d;
        layout.headerRows = static_cast<int>(size % 3);
        layout.x = 2;
        layout.y = 1;
        layout.z = 3;
        layout.g = 5;
        layouts.push_back(layout);
    }
    for (const ColumnLayout& layout : layouts) {
        if (std::min({layout.x, layout.y, layout.z, layout.g}) < 1)
            std::abort();
        QTextStream in(bytes);
        int messages = 0;
        const ColumnFileContent content =
            ColumnFileReader::readStream(in, layout, [&messages](const QString&) { ++messages; });
        // Exactly one value and one line number per station, and nothing dropped silently
        // beyond what the log says.
        if (content.points.size() != content.empiricalData.size() ||
            content.points.size() != content.lineNumbers.size() || messages < 1)
            std::abort();
        for (const Point3D& p : content.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                std::abort();
    }
    return 0;
}
