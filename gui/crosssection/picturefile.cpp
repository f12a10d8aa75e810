// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/picturefile.h"

#include "core/files/filesuffix.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

// A suffix typed in any case wins over the selected filter. For example "Map.TIFF" is returned
// unchanged even when "*.png" is selected.
QString pictureFileName(const QString& chosenName, const QString& nameFilter) {
    // A suffix the user typed says what they want, whatever filter happened to be selected.
    static const QStringList pictureSuffixes = {QStringLiteral("png"), QStringLiteral("jpg"),
                                                QStringLiteral("jpeg"), QStringLiteral("tif"),
                                                QStringLiteral("tiff")};
    if (pictureSuffixes.contains(QFileInfo(chosenName).suffix().toLower()))
        return chosenName;
    static const QString filters[] = {QStringLiteral("*.png"), QStringLiteral("*.jpg"),
                                      QStringLiteral("*.tif")};
    // Filters are matched as exact strings, and mid(1) drops the asterisk, so "*.jpg" hands ".jpg"
    // to withSuffix. Any other filter leaves the name as chosen.
    for (const QString& filter : filters) {
        if (nameFilter == filter)
            return withSuffix(chosenName, filter.mid(1));
    }
    return chosenName;
}

bool writePicture(const QImage& image, const QString& fileName) {
    if (fileName.isEmpty() || image.isNull())
        return false;
    // The lowercased suffix is also the Qt image format name, so "out.JPG" is written with the
    // "jpg" writer. A name without a suffix fails here.
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    writer.setQuality(100);
    if (!writer.write(image)) {
        // Dropping the temporary file leaves any file already at fileName as it was.
        file.cancelWriting();
        return false;
    }
    // Only a successful commit puts the new picture in place, and its result is the function's
    // result.
    return file.commit();
}
