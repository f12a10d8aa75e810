// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/numbertext.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// Exact powers of ten as doubles (10^22 is the last one).
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whether |value| equals digits * 10^exponent exactly, digits an integer below 2^53. Both
// products and their rounding errors come from fused multiply-adds, so nothing is rounded
// unnoticed; a power of ten beyond 10^22 is never exact for such digits and such values.
bool equalsExactly(double value, double digits, int exponent) {
    const double magnitude = std::fabs(value);
    if (exponent >= 0) {
        if (exponent > 22)
            return false;
        const double product = digits * exactPowersOfTen[exponent];
        return product == magnitude && std::fma(digits, exactPowersOfTen[exponent], -product) == 0;
    }
    if (-exponent > 22)
        return false;
    const double scale = exactPowersOfTen[-exponent];
    const double product = magnitude * scale;
    return product == digits && std::fma(magnitude, scale, -product) == 0;
}

// Adds one unit in the last of `count` digits; a carry out of the first digit leaves "10...0"
// written as "1" and zeros, and returns 1 for the exponent.
int roundUp(char* digits, int count) {
    int i = count - 1;
    while (i >= 0 && digits[i] == '9')
        digits[i--] = '0';
    if (i >= 0) {
        ++digits[i];
        return 0;
    }
    digits[0] = '1';
    return 1;
}

int exponentOf(const char* e, const char* end) {
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    return exponent;
}

// The decimal digits of |value| rounded to `count` significant digits, ties away from zero,
// and the exponent of the first digit. One digit more than asked, correctly rounded, decides
// almost every case: below 5 the value rounds down, above 5 up. Only a 5 leaves it open; then
// an exact tie (the value's expansion ends right there, which is checked exactly) rounds away
// from zero, and anything else takes std::to_chars's own rounding at the asked count.
int roundedDigits(double value, int count, char* digits) {
    const double magnitude = std::fabs(value);
    char buffer[64];
    const auto wide = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::scientific, count);
    int exponent = exponentOf(std::find(buffer, wide.ptr, 'e'), wide.ptr);
    char all[24];
    all[0] = buffer[0];
    std::memcpy(all + 1, buffer + 2, static_cast<std::size_t>(count));
    std::memcpy(digits, all, static_cast<std::size_t>(count));
    const char next = all[count];
    if (next < '5')
        return exponent;
    if (next > '5')
        return exponent + roundUp(digits, count);
    double integer = 0;
    for (int i = 0; i <= count; ++i)
        integer = integer * 10 + (all[i] - '0');
    if (equalsExactly(value, integer, exponent - count))
        return exponent + roundUp(digits, count);
    const auto narrow = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, count - 1);
    exponent = exponentOf(std::find(buffer, narrow.ptr, 'e'), narrow.ptr);
    digits[0] = buffer[0];
    if (count > 1)
        std::memcpy(digits + 1, buffer + 2, static_cast<std::size_t>(count - 1));
    return exponent;
}

char* writeExponent(char* out, int exponent) {
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
        *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
}
} // namespace

char* writeNumberText(char* out, double value, int significantDigits) {
    // Beyond 14 digits the tie test's integers no longer fit a double's mantissa.
    if (!std::isfinite(value) || significantDigits > 14) {
        const QByteArray text = QString::number(value, 'g', significantDigits).toLatin1();
        std::memcpy(out, text.constData(), static_cast<std::size_t>(text.size()));
        return out + text.size();
    }
    if (value == 0) {
        *out++ = '0';
        return out;
    }
    char digits[24];
    const int exponent = roundedDigits(value, significantDigits, digits);
    int length = significantDigits;
    while (length > 1 && digits[length - 1] == '0')
        --length;
    if (value < 0)
        *out++ = '-';
    if (exponent < -4 || exponent >= significantDigits) {
        *out++ = digits[0];
        if (length > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + length, out);
        }
        return writeExponent(out, exponent);
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        return std::copy(digits, digits + length, out);
    }
    const int integerDigits = exponent + 1;
    if (length <= integerDigits) {
        out = std::copy(digits, digits + length, out);
        return std::fill_n(out, integerDigits - length, '0');
    }
    out = std::copy(digits, digits + integerDigits, out);
    *out++ = '.';
    return std::copy(digits + integerDigits, digits + length, out);
}
