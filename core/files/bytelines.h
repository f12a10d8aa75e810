// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

#include <cstddef>
#include <functional>

class QIODevice;

// Station and point files hold millions of lines of plain numbers. Reading them on their bytes
// rather than through a decoding text stream is what makes such files cheap, so the readers
// share these pieces.

// Calls `take` with every line of the device's bytes, without its end of line ("\n" or
// "\r\n", as a text stream splits them), the last line also when it has no end. Before the
// first line, `expect` learns how many lines the file will hold, judged by its first block, so
// that lists can be sized once. Stops, returning false, when `take` returns false.
using ByteLine = std::function<bool(const char* begin, const char* end)>;
bool forEachByteLine(QIODevice& device, const ByteLine& take,
                     const std::function<void(std::size_t lines)>& expect = {});
// The same a block of whole lines at a time, each line with its "\n" (the last line of the
// file may have none), so that the lines of a block can be read in parallel.
using ByteBlock = std::function<bool(const char* begin, const char* end)>;
bool forEachByteBlock(QIODevice& device, const ByteBlock& take,
                      const std::function<void(std::size_t lines)>& expect = {});
// The lines of such a block one by one, as forEachByteLine passes them.
bool forEachLineOf(const char* begin, const char* end, const ByteLine& take);

// A decimal number as "-12.5", "3", "1.25e-3": the form every writer of these files uses,
// read correctly rounded as QString::toDouble would read it. Anything else (a plus sign,
// blanks, "inf", digits without a point before them) is refused, to be left to the general
// reader, which accepts or rejects it as it always has. Infinite results are refused too.
bool parsePlainNumber(const char* begin, const char* end, double& value);

// Whether the file starts like UTF-16 or UTF-32 text, which only a decoding stream reads.
bool isWideUnicode(const QByteArray& start);

// The line without a UTF-8 byte order mark, which a text stream would not pass on either.
const char* afterByteOrderMark(const char* begin, const char* end);
