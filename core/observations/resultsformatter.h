#pragma once

#include "core/model/magnetization.h"
#include "core/model/point3d.h"

#include <QString>

#include <vector>

// Builds the delimited text of an observation set's results in the current display units.
class ResultsFormatter {
public:
    // The header line a results file starts with unless the user writes another.
    static QString defaultHeader(FieldKind field, const QString& setName);
    // points and empirical in SI as the set holds them (empirical may be NODATA_VALUE),
    // modeled in SI too (so may it be, where a set has no modeled values); values are shown in
    // the field's unit, which the units line names; one row per point, rows beyond the shortest
    // vector are not written.
    static QString format(const QString& header, const QString& delimiter,
                          const QString& nodataText, const std::vector<Point3D>& points,
                          const std::vector<double>& empirical, const std::vector<double>& modeled,
                          FieldKind field = FieldKind::gravity);
};
