// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/numbertext.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {
QString written(double value, int digits) {
    char buffer[numberTextCapacity];
    const char* end = writeNumberText(buffer, value, digits);
    return QString::fromLatin1(buffer, static_cast<int>(end - buffer));
}

double fromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Compares the fast text with QString's for every value a generator makes, and names the
// first value that differs.
template <typename Generator> void compareMany(int count, int digits, Generator next) {
    for (int i = 0; i < count; ++i) {
        const double value = next();
        const QString expected = QString::number(value, 'g', digits);
        const QString actual = written(value, digits);
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("%1 at %2 digits: %3 instead of %4")
                                 .arg(QString::number(value, 'e', 17))
                                 .arg(digits)
                                 .arg(actual, expected)));
    }
}
} // namespace

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    // Values where printf-style rounding, the sign or the layout would show.
    void sameAsQString_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative zero has no sign") << -0.0 << 12 << "0";
        QTest::newRow("zero") << 0.0 << 6 << "0";
        QTest::newRow("tie rounds away, not to even") << 1234565.0 << 6 << "1.23457e+06";
        QTest::newRow("negative tie") << -1234565.0 << 6 << "-1.23457e+06";
        QTest::newRow("tie in the fraction") << 12345678901.25 << 12 << "12345678901.3";
        QTest::newRow("tie that carries into a new digit") << 9999995.0 << 6 << "1e+07";
        QTest::newRow("near tie below stays below") << 0.15 << 1 << "0.1";
        QTest::newRow("exact at the digit count") << 123456.5 << 12 << "123456.5";
        QTest::newRow("small fixed") << 0.0001234 << 6 << "0.0001234";
        QTest::newRow("exponent below -4") << 1e-5 << 12 << "1e-05";
        QTest::newRow("three-digit exponent") << 1e100 << 12 << "1e+100";
        QTest::newRow("smallest subnormal") << 5e-324 << 12 << "4.94065645841e-324";
        QTest::newRow("largest") << std::numeric_limits<double>::max() << 12
                                 << "1.79769313486e+308";
        QTest::newRow("integer at the digit count") << 123456789012.0 << 12 << "123456789012";
        QTest::newRow("integer past it") << 1234567890123.0 << 12 << "1.23456789012e+12";
        QTest::newRow("trailing zeros dropped") << 2.5 << 12 << "2.5";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 12 << "inf";
    }
    void sameAsQString() {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        QCOMPARE(QString::number(value, 'g', digits), expected);
        QCOMPARE(written(value, digits), expected);
    }

    // Large random samples of every kind of double the tables meet, at the digit counts the
    // tables and the misfit readouts use.
    void sameAsQStringOnRandomValues_data() {
        QTest::addColumn<int>("digits");
        QTest::newRow("12 digits") << 12;
        QTest::newRow("6 digits") << 6;
        QTest::newRow("1 digit") << 1;
        QTest::newRow("14 digits") << 14;
    }
    void sameAsQStringOnRandomValues() {
        QFETCH(int, digits);
        std::mt19937_64 random(digits);
        // Any bit pattern: every exponent, subnormals, both signs.
        compareMany(200000, digits, [&] {
            double value;
            do
                value = fromBits(random());
            while (!std::isfinite(value));
            return value;
        });
        // Short decimals as files hold them, and their products with unit factors.
        std::uniform_int_distribution<long long> mantissa(-99999999, 99999999);
        std::uniform_int_distribution<int> places(0, 8);
        compareMany(200000, digits, [&] {
            const double value =
                static_cast<double>(mantissa(random)) / std::pow(10, places(random));
            return random() % 2 ? value : value * 1e-5;
        });
        // Exact ties one digit past the count: odd multiples of 5 over powers of two.
        std::uniform_int_distribution<long long> odd(1, 1LL << 40);
        std::uniform_int_distribution<int> shift(-12, 12);
        compareMany(200000, digits, [&] {
            return std::ldexp(static_cast<double>(odd(random) * 10 + 5), shift(random));
        });
        // Decimals one and two digits longer than the count, read as a file gives them: their
        // shortest text decides the rounding, a trailing 5 one digit past it most narrowly.
        std::uniform_int_distribution<int> decade(-30, 30);
        compareMany(200000, digits, [&] {
            const int length = digits + 1 + static_cast<int>(random() % 2);
            long long mantissa = 1 + static_cast<long long>(random() % 9);
            for (int k = 1; k < length && k < 17; ++k)
                mantissa = mantissa * 10 + static_cast<long long>(random() % 10);
            if (random() % 2)
                mantissa = mantissa / 10 * 10 + 5;
            const double value =
                std::stod(std::to_string(mantissa) + "e" + std::to_string(decade(random)));
            return random() % 2 ? value : -value;
        });
        // Integers of every length.
        compareMany(100000, digits, [&] {
            return static_cast<double>(static_cast<long long>(random() >> (random() % 60)));
        });
    }
};

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
