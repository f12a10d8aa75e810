// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QImage;

// The name under which a picture is written for the chosen file-dialog filter: a name that
// ends in a picture suffix (png, jpg, jpeg, tif, tiff, in any case) is kept, and that suffix
// decides the format; otherwise the filter's suffix (".png", ".jpg", ".tif") is appended.
QString pictureFileName(const QString& chosenName, const QString& nameFilter);

// Writes `image` at quality 100 in the format named by the file's suffix. Goes through a
// temporary file, so a failed write leaves an existing file untouched. False on any failure.
bool writePicture(const QImage& image, const QString& fileName);
