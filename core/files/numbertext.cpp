// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/numbertext.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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

// `count` decimal digits of n, leading zeros included, two at a time.
void writeDigits(char* digits, int count, unsigned long long n) {
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    int i = count;
    for (; i >= 2; i -= 2, n /= 100)
        std::memcpy(digits + i - 2, pairs + 2 * (n % 100), 2);
    if (i == 1)
        digits[0] = static_cast<char>('0' + n % 10);
}

// The same digits by arithmetic, for the values tables mostly hold: X = |value| * 10^p is
// made exactly as hi + lo by a fused multiply-add (10^p exact, p from 0 to 22), p chosen so
// that X has `count` digits before the point. Below 2^53 the integer and fractional parts of
// hi are exact, and lo, smaller than half a unit of hi, only decides whether a fraction of
// exactly one half is a tie (rounded away from zero), above or below it. False when the value
// lies outside that range; roundedDigits then decides.
bool scaledRoundedDigits(double magnitude, int count, char* digits, int& exponent) {
    if (magnitude < std::numeric_limits<double>::min() || count > 15)
        return false;
    int binary = 0;
    std::frexp(magnitude, &binary);
    // log10(2) rounded down a little: the guess is at most one too small, never too large.
    int decimal = static_cast<int>(std::floor((binary - 1) * 0.30102999566398114));
    const double lower = exactPowersOfTen[count - 1];
    const double upper = exactPowersOfTen[count];
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int p = count - 1 - decimal;
        if (p < 0 || p > 22)
            return false;
        const double hi = magnitude * exactPowersOfTen[p];
        const double lo = std::fma(magnitude, exactPowersOfTen[p], -hi);
        if (hi > upper || (hi == upper && lo >= 0)) {
            ++decimal;
            continue;
        }
        if (hi < lower || (hi == lower && lo < 0)) {
            --decimal;
            continue;
        }
        const double whole = std::floor(hi);
        const double half = hi - whole - 0.5;
        const bool up = half > 0 || (half == 0 && lo >= 0);
        auto integer = static_cast<long long>(whole) + (up ? 1 : 0);
        exponent = decimal;
        if (integer == static_cast<long long>(upper)) {
            integer /= 10;
            ++exponent;
        }
        writeDigits(digits, count, static_cast<unsigned long long>(integer));
        return true;
    }
    return false;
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
    int exponent = 0;
    if (!scaledRoundedDigits(std::fabs(value), significantDigits, digits, exponent))
        exponent = roundedDigits(value, significantDigits, digits);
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
