// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/support/console.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Shared by the file-format fuzzers: inputs arrive as raw bytes; console output is dropped so
// the readers' own message formatting still runs but nothing is printed.
inline QByteArray fuzzInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        setConsoleSink([](const QString& text) { (void)text.size(); });
        return true;
    }();
    (void)quiet;
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}
