// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/support/numbertext.h"

#include <QRegularExpression>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {
// strtod follows LC_NUMERIC, which the GUI sets from the user's environment.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}
} // namespace

std::optional<double> parseFiniteNumber(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty() || text.trimmed().size() != bytes.size())
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool couldBecomeNumber(const QString& text) {
    // A sign, digits with at most one point, and an exponent mark with its sign still open;
    // or the same in hexadecimal ("0x1.8p3"), which strtod reads as well.
    static const QRegularExpression prefix(QStringLiteral(
        R"(^\s*[+-]?(\d*\.?\d*([eE][+-]?\d*)?|0[xX][0-9a-fA-F]*\.?[0-9a-fA-F]*([pP][+-]?\d*)?)\s*$)"));
    return prefix.match(text).hasMatch();
}
