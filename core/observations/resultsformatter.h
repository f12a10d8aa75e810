// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"
#include "core/model/point3d.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

// Builds the delimited text of an observation set's results in the current display units.
class ResultsFormatter {
public:
    // The header line a results file starts with unless the user writes another.
    static QString defaultHeader(FieldKind field, const QString& setName);
    // Columns the user may add after "mod": each station's distance along a section's line
    // (metres, shown in the display unit) and its residual, measured minus modeled.
    struct ExtraColumns {
        std::vector<double> distances; // none when empty
        bool residual = false;
    };
    static QString format(const QString& header, const QString& delimiter,
                          const QString& nodataText, const std::vector<Point3D>& points,
                          const std::vector<double>& empirical, const std::vector<double>& modeled,
                          const ExtraColumns& extra, FieldKind field = FieldKind::gravity);
    // points and empirical in SI as the set holds them (empirical may be NODATA_VALUE),
    // modeled in SI too (so may it be, where a set has no modeled values); values are shown in
    // the field's unit, which the units line names; one row per point, rows beyond the shortest
    // vector are not written.
    static QString format(const QString& header, const QString& delimiter,
                          const QString& nodataText, const std::vector<Point3D>& points,
                          const std::vector<double>& empirical, const std::vector<double>& modeled,
                          FieldKind field = FieldKind::gravity);

    // The header lines of that text, through the column names.
    static QString headerText(const QString& header, const QString& delimiter,
                              const QString& nodataText, FieldKind field = FieldKind::gravity);
    // Rows [begin, end) of that text as UTF-8, appended to `out`; the delimiter and the nodata
    // text come as UTF-8 too. Rows are independent, so tables of millions of stations are
    // written in blocks on several threads and joined in order.
    static void appendRows(std::string& out, const QByteArray& delimiter,
                           const QByteArray& nodataText, const Point3D* points,
                           const double* empirical, const double* modeled, std::size_t begin,
                           std::size_t end, FieldKind field = FieldKind::gravity);
};
