// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <QWidget>

#include <memory>
#include <vector>

class StemImage;
struct ProfileMapping;
struct YRange;

// A strip under the profile graph: measured - modeled per station against the same x axis
// (same range and side margins), around a zero line, so a misfit's pattern along the line
// shows at a glance. Its y axis is symmetric about zero and follows the residuals.
class ResidualStrip : public QWidget {
    Q_OBJECT

public:
    explicit ResidualStrip(QWidget* parent = nullptr);
    ~ResidualStrip() override;

    // Residuals in SI units of the field (m/s^2, s^-2, T), NODATA_VALUE where a station has no
    // measured value; the axis shows them in the field's display unit.
    // The distances are copied only when they differ from the kept ones, as in a drag they never
    // do.
    void setResiduals(const std::vector<double>& distances, std::vector<double> values);
    void setField(FieldKind kind);
    void setXRange(double newXmin, double newXmax, double tickInterval);
    void setMargins(int left, int right);

    const std::vector<double>& getResiduals() const { return residuals; }
    // Half the height of the y axis in m/s^2 (the axis runs from -h to +h) and its ticks.
    double halfRange() const { return half; }
    double tickInterval() const;
    QPointF valueToPixel(double x, double residual) const;

    QSize sizeHint() const override { return QSize(400, 110); }
    QSize minimumSizeHint() const override { return QSize(100, 50); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProfileMapping mapping() const;
    static double halfRangeOf(const std::vector<double>& values, FieldKind field);
    void drawAxes(QPainter& painter) const;
    void drawResiduals(QPainter& painter);
    void strokeResiduals(QPainter& painter) const;
    QRect plotArea() const;
    static QColor stemColor();

    std::vector<double> xs;
    std::vector<double> residuals;
    FieldKind field = FieldKind::gravity;
    double half = halfRangeOf({}, FieldKind::gravity);
    double xmin = 0.0, xmax = 1.0;
    double xTickInterval = 0.0;
    int leftMargin = 100, rightMargin = 20;
    int topMargin = 18, bottomMargin = 6;
    // Kept between paints with its buffers: a drag repaints the strip at every step.
    std::unique_ptr<StemImage> stems;
    // Where each station's stem stands, kept while the distances, the x range and the width
    // stay: a drag changes only the residuals.
    struct StationColumn {
        double x = 0.0;
        int column = 0, markLeft = 0;
        bool drawable = false;
    };
    struct ColumnsKey {
        double xmin = 0.0, xmax = 0.0;
        int width = -1, leftMargin = 0, rightMargin = 0;
        bool operator==(const ColumnsKey& other) const;
    };
    const std::vector<StationColumn>& stationColumns();
    std::vector<StationColumn> columns;
    ColumnsKey columnsKey;
};
