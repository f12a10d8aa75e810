// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

// How the fields of a row are separated in a column file.
enum class ColumnDelimiter { tab, comma, semicolon, space };

// Where an imported set's stations sit in its column file. Everything the project needs to
// read the file again the same way; the file's units travel beside it as for any set.
struct ColumnLayout {
    ColumnDelimiter delimiter = ColumnDelimiter::comma;
    int headerRows = 0;
    // 1-based column numbers.
    int x = 1;
    int y = 2;
    int z = 3;
    int g = 4;
    // "EPSG:NNNN" of the file's x and y, or empty when they are already in the project's frame.
    QString crs;

    int widestColumn() const;
    bool operator==(const ColumnLayout& other) const;
    bool operator!=(const ColumnLayout& other) const { return !(*this == other); }
};

// The words the project file uses for the delimiters: tab, comma, semicolon, space.
QString delimiterName(ColumnDelimiter delimiter);
std::optional<ColumnDelimiter> delimiterFromName(const QString& name);

// Whether `code` is written as an EPSG code ("EPSG:" and digits); whether PROJ knows it is
// another question.
bool isEpsgCode(const QString& code);
