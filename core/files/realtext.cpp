// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/realtext.h"

#include <charconv>

QString realText(double value, int significantDigits) {
    // Room for the sign, 17 digits, the point and a four-digit exponent with its sign, and
    // more for the fixed notation of up to 17 digits plus leading zeros of small numbers.
    char buffer[64];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                                   std::chars_format::general, significantDigits);
    return QString::fromLatin1(buffer, static_cast<int>(end.ptr - buffer));
}
