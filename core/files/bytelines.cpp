// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/bytelines.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

namespace {
// Drops one trailing '\r', so "a\r" passes "a"; a '\r' elsewhere in the line stays.
bool takeWithoutReturn(const ByteLine& take, const char* begin, const char* end) {
    if (end != begin && end[-1] == '\r')
        --end;
    return take(begin, end);
}
} // namespace

bool forEachByteBlock(QIODevice& device, const ByteBlock& take,
                      const std::function<void(std::size_t lines)>& expect) {
    // Reads are 1 MiB each; a line longer than that makes the buffer grow until its end arrives.
    constexpr std::size_t blockSize = 1 << 20;
    std::vector<char> buffer(blockSize);
    std::size_t kept = 0; // the start of a line that goes on in the next block
    bool first = true;
    for (;;) {
        // Room for the carried-over partial line plus one more block, read in behind it.
        buffer.resize(kept + blockSize);
        const qint64 got = device.read(buffer.data() + kept, static_cast<qint64>(blockSize));
        if (got <= 0)
            break;
        const char* const begin = buffer.data();
        const char* const end = begin + kept + static_cast<std::size_t>(got);
        // Lines per byte of the first block times the file size, plus 2% and 16. For example,
        // 20,000 newlines in 1,048,576 bytes of a 10,485,760-byte file give 200,000 × 1.02 + 16 =
        // 204,016. Taking the larger of size and bytes read keeps the estimate no lower than the
        // block's own count.
        if (first && expect) {
            const auto lines = static_cast<double>(std::count(begin, end, '\n'));
            const auto bytes = static_cast<double>(std::max<qint64>(device.size(), end - begin));
            expect(
                static_cast<std::size_t>(lines / static_cast<double>(end - begin) * bytes * 1.02) +
                16);
        }
        first = false;
        // Backs up to just after the last '\n', so `take` sees only whole lines, each with its
        // '\n'.
        const char* wholeEnd = end;
        while (wholeEnd != begin && wholeEnd[-1] != '\n')
            --wholeEnd;
        // A block without any '\n' passes nothing; all of it is carried over.
        if (wholeEnd != begin && !take(begin, wholeEnd))
            return false;
        kept = static_cast<std::size_t>(end - wholeEnd);
        // memmove, because the tail and the buffer's front may overlap.
        std::memmove(buffer.data(), wholeEnd, kept);
    }
    // The loop ends once read gives no more bytes; what remains is a last line without '\n',
    // passed on its own.
    return kept == 0 || take(buffer.data(), buffer.data() + kept);
}

// A final '\n' yields no trailing empty line, since begin then reaches end. Empty lines in between
// are passed as empty ranges.
bool forEachLineOf(const char* begin, const char* end, const ByteLine& take) {
    while (begin != end) {
        const auto* newline = static_cast<const char*>(
            std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
        const char* lineEnd = newline ? newline : end;
        if (!takeWithoutReturn(take, begin, lineEnd))
            return false;
        begin = newline ? newline + 1 : end;
    }
    return true;
}

bool forEachByteLine(QIODevice& device, const ByteLine& take,
                     const std::function<void(std::size_t lines)>& expect) {
    return forEachByteBlock(
        device,
        [&take](const char* begin, const char* end) { return forEachLineOf(begin, end, take); },
        expect);
}

// The text must match -?digits(.digits)?([eE][+-]?1–3 digits)? exactly. "1.25e-3" passes; ".5",
// "5.", "+1" and "1e1000" fail here.
bool parsePlainNumber(const char* begin, const char* end, double& value) {
    const char* p = begin;
    if (p != end && *p == '-')
        ++p;
    auto digits = [&p, end] {
        const char* start = p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
        return p - start;
    };
    if (digits() == 0)
        return false;
    if (p != end && *p == '.') {
        ++p;
        if (digits() == 0)
            return false;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        const auto exponentDigits = digits();
        if (exponentDigits == 0 || exponentDigits > 3)
            return false;
    }
    // Anything left after the pattern, or more than 64 characters, is refused.
    if (p != end || end - begin > 64)
        return false;
    // from_chars ignores the locale. An exponent too large for a double, such as "1e400", gives an
    // error code and is refused.
    const std::from_chars_result result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

bool isWideUnicode(const QByteArray& start) {
    // The four-byte mark needs its explicit length because it starts with NUL bytes. "\xFF\xFE"
    // also covers the UTF-32 little-endian mark.
    return start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF") ||
           start.startsWith(QByteArray("\x00\x00\xFE\xFF", 4));
}

const char* afterByteOrderMark(const char* begin, const char* end) {
    // The mark is skipped only when all three bytes are present; otherwise begin is returned
    // unchanged.
    return end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0 ? begin + 3 : begin;
}
