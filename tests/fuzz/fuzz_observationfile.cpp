// SPDX-License-Identifier: GPL-3.0-or-later

#include "fuzzsupport.h"

#include "core/files/observationfilereader.h"

#include <QTextStream>

#include <cstdlib>

// Reads the input as an observation file while counting the reader's messages, converts it to SI,
// and aborts if the set no longer has one value per station.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzInput(data, size);
    QTextStream in(bytes);
    int lines = 0;
    ObservationFileContent content =
        ObservationFileReader::readStream(in, [&lines](const QString&) { ++lines; });
    // The two flags come from the input's length: size 6 gives 0, then 1, so all four pairs occur.
    ObservationFileReader::convertToSI(content, size % 2, (size / 2) % 2);
    // The set's invariant: exactly one empirical value per station.
    if (content.points.size() != content.empiricalData.size())
        std::abort();
    return 0;
}
