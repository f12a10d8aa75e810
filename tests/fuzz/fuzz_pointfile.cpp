// SPDX-License-Identifier: GPL-3.0-or-later

#include "fuzzsupport.h"

#include "core/files/pointfilereader.h"

#include <QFile>
#include <QString>

#include <cstdlib>
#include <unistd.h>

// The point reader takes a path, so every input goes through one scratch file in memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path =
        QStringLiteral("/dev/shm/tellurix-fuzz-points-%1.txt").arg(::getpid());
    const QByteArray bytes = fuzzInput(data, size);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    PointFileReader reader(size % 2);
    if (!reader.read(path))
        std::abort();
    if (reader.failedLineCount() < 0)
        std::abort();
    return 0;
}
