// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/files/columnlayout.h"
#include "core/files/observationfilereader.h"

#include <QString>

// Reads an imported set's column file the way its layout says: values in SI, x and y moved
// from the file's CRS into the project's. Rows that give no station are reported to the sink
// and left out; the name stays empty, since an imported set is named by the user.
ObservationFileContent readImportedStations(const QString& path, const ColumnLayout& layout,
                                            int gravityUnit, int distanceUnit,
                                            const QString& projectCrs,
                                            const ObservationFileReader::LineSink& sink);
