// SPDX-License-Identifier: GPL-3.0-or-later

#include "fuzzsupport.h"

#include "core/files/projectfilereader.h"

#include <QTextStream>

#include <cmath>
#include <cstdlib>

// Reads the input as a prism's vertex block, giving the reader lines from the stream as it asks,
// and aborts when any vertex comes back with a height other than zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzInput(data, size);
    QTextStream in(bytes);
    const auto nextLine = [&in](QString& line) { return in.readLineInto(&line); };
    const std::vector<Point3D> vertices = ProjectFileReader::readVertexBlock(
        nextLine, QStringLiteral("prism"), [](const QString& text) { (void)text.size(); });
    for (const Point3D& v : vertices) {
        if (v.z != 0.0)
            std::abort();
    }
    return 0;
}
