// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/section/polylinethinner.h"
#include "gui/crosssection/stationmark.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QPolygonF>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <optional>
#include <vector>

enum class FieldKind;
class ObservationSet;
class QPainter;
struct ProfileMapping;
struct YRange;

// The upper half of a cross-section window: modeled and measured values of one set plotted
// against the along-line distance of each station, in the unit of its field, a legend and a
// hover box. Painting is split into layers: the background (axes, labels, measured marks, the
// pinned curve and the ghost of a drag) changes only with the ranges, the units, the size or the
// data, and is kept in a pixmap; the modeled curve, the anchor ring and the legend are painted
// over it at every drag step.
class ProfileGraph : public QWidget {
    Q_OBJECT

public:
    explicit ProfileGraph(QWidget* parent = nullptr);

    void setObservationSet(ObservationSet* set) { observationSet = set; }
    ObservationSet* getObservationSet() const { return observationSet; }
    // The distances are copied only when they differ from the kept ones, as in a drag they never
    // do.
    void setModeledData(const std::vector<double>& distances, std::vector<double> values);
    void setEmpiricalData(const std::vector<double>& values);
    void setXRange(double newXmin, double newXmax);
    void setYRange(double newYlow, double newYhigh);
    void setYTick0(double value) { yTick0 = value; }
    void setYTickInterval(double value) { yTickInterval = value; }
    // An automatic y axis is padded around the data and gets round, readable ticks; a manual
    // one is drawn exactly as the user typed it.
    void setAutomaticYAxis(bool automatic);
    bool isAutomaticYAxis() const { return automaticYAxis; }
    // The station the offset is tied to (-1: none); it is ringed in the graph.
    void setAnchorStation(int station);
    int getAnchorStation() const { return anchorStation; }
    // The mark the section drawing gives this graph's stations, shown as "Stations" in the
    // legend while two sets share the drawing; none: no such entry.
    void setStationMark(std::optional<StationMark> mark);
    const std::optional<StationMark>& getStationMark() const { return stationMark; }
    // The legend's texts, left to right.
    QStringList legendTexts() const;

    // The modeled values at the press of a drag, drawn faintly until the drag ends.
    // While on, the graph paints what a picture of the model shows: no pointer read-out, no
    // hover rings, no ghost of a drag.
    void setPictureMode(bool on);
    void setGhostCurve(std::vector<double> values);
    void clearGhostCurve();
    const std::vector<double>& getGhostCurve() const { return ghost; }
    // A modeled curve the user keeps for comparison until it is cleared.
    void setPinnedCurve(std::vector<double> values);
    void clearPinnedCurve();
    const std::vector<double>& getPinnedCurve() const { return pinned; }
    // Offset plus regional trend at each station, drawn thin under the model while the set's
    // field has a trend (empty: none).
    void setRegionalCurve(std::vector<double> values);
    const std::vector<double>& getRegionalCurve() const { return regional; }
    // Graphs stacked over one distance axis name it once, under the lowest: an upper graph
    // keeps its tick labels but leaves out the title, and gives its room to the plot.
    void setDistanceTitleShown(bool shown);
    bool isDistanceTitleShown() const { return distanceTitleShown; }
    // The text shown instead of axes while there is nothing to plot.
    void setEmptyText(const QString& text);
    const QString& getEmptyText() const { return emptyText; }

    double getXTickInterval() const { return xTickInterval; }
    double getXmin() const { return xmin; }
    double getXmax() const { return xmax; }
    double getYlow() const { return ylow; }
    double getYhigh() const { return yhigh; }
    double getYTick0() const { return yTick0; }
    double getYTickInterval() const { return yTickInterval; }
    const std::vector<double>& getDistances() const { return xs; }
    const std::vector<double>& getModeled() const { return modeled; }
    const std::vector<double>& getEmpirical() const { return empirical; }
    int getLeftMargin() const { return leftMargin; }
    int getRightMargin() const { return rightMargin; }
    int getTopMargin() const { return topMargin; }
    int getBottomMargin() const { return bottomMargin; }

    // The y range the axis shows (padded when automatic) and its tick interval, in m/s^2.
    YRange shownYRange() const;
    double shownYTickInterval() const;
    // The y tick values and their labels as drawn.
    std::vector<double> yTicks() const;
    QStringList yTickLabels() const;
    QStringList xTickLabels() const;

    QPointF valueToPixel(double x, double g) const;
    QPointF pixelToValue(double px, double py) const;
    double nearestModeledPoint(int x, int y, int& index) const;
    double nearestEmpiricalPoint(int x, int y, int& index) const;

    // Rebuilds the hover box for the pointer at (a, b); public so that it can be shown
    // without a real pointer.
    void updateReadout(int a, int b);
    const QImage& getReadoutImage() const { return readoutImage; }
    const QStringList& getReadoutLines() const { return readoutLines; }

    // How often the background has been painted anew since the graph was made; a drag step
    // that only moves the modeled curve leaves it alone.
    int backgroundRepaints() const { return backgroundPaints; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct LegendEntry {
        QString text;
        QColor color;
        Qt::PenStyle style; // Qt::NoPen: a mark, anything else: a line sample
        bool ring = false;
        double width = 2.0;                 // of a line sample
        std::optional<StationMark> station; // the section's mark of the stations
    };
    std::vector<LegendEntry> legendEntries() const;
    ProfileMapping mapping() const;
    // What the shown set measures; gravity without a set.
    FieldKind field() const;
    const std::vector<double>& stationColumns() const;
    std::vector<QPointF> pixelsOf(const std::vector<double>& values) const;
    std::vector<QPointF> empiricalPixels() const;
    std::vector<QPointF> modeledPixels() const;
    // Everything the background pixmap was painted for; any difference paints it anew.
    struct BackgroundKey {
        QSize size;
        qreal pixelRatio = 0.0;
        QFont font;
        int distanceUnit = -1, gravityUnit = -1;
        FieldKind field{};
        double xmin = 0.0, xmax = 0.0, xTickInterval = 0.0;
        double ylow = 0.0, yhigh = 0.0, yTick0 = 0.0, yTickInterval = 0.0;
        bool automaticYAxis = false;
        quint64 dataVersion = 0;
        bool operator==(const BackgroundKey& other) const;
    };
    BackgroundKey backgroundKey() const;
    const QPixmap& background();
    void dataChanged();
    void useGraphFont(QPainter& painter) const;
    void paintStaticLayer(QPainter& painter) const;
    void paintReferenceCurves(QPainter& painter) const;
    void paintDynamicLayer(QPainter& painter) const;
    void paintLegend(QPainter& painter) const;
    void paintEmptyText(QPainter& painter) const;
    QRect plotClip() const;
    struct CurveStations;
    void drawCurve(QPainter& painter, const std::vector<double>& values, CurveStations& kept) const;
    void drawMarks(QPainter& painter, const std::vector<QPointF>& pixels) const;
    static QRect markRect(QPointF pixel, int size);
    int markSize(size_t marks) const;
    void drawTicks(QPainter& painter) const;
    void drawAxisTitles(QPainter& painter) const;
    QStringList readoutTextAndMarks(QPainter& painter, int a, int b) const;
    int stationOfModeledPosition(int position) const;

    std::vector<double> xs;
    std::vector<double> modeled;
    std::vector<double> empirical;
    std::vector<double> ghost;
    std::vector<double> pinned;
    std::vector<double> regional;
    double xmin = 0.0, xmax = 1.0;
    double ylow = 0.0, yhigh = 100.0;
    ObservationSet* observationSet = nullptr;
    QPoint lastMousePosition{0, 0};
    int leftMargin = 100, rightMargin = 20, bottomMargin = 30, topMargin = 25;
    double xTickInterval = 10.0;
    double yTick0 = 0.0;
    double yTickInterval = 20.0;
    bool automaticYAxis = false;
    int anchorStation = -1;
    std::optional<StationMark> stationMark;
    QString emptyText;
    QImage readoutImage;
    QStringList readoutLines;
    bool pictureMode = false;
    bool distanceTitleShown = true;
    // Distances, measured values, ghost or pinned curve: bumped whenever one of them changes.
    quint64 dataVersion = 0;
    quint64 distancesVersion = 0;
    // The pixel x of every station, kept while the distances, the x range and the width stay:
    // a drag moves only the modeled values.
    struct ColumnsKey {
        quint64 distancesVersion = ~quint64(0);
        double xmin = 0.0, xmax = 0.0;
        int width = -1, leftMargin = 0, rightMargin = 0;
        bool operator==(const ColumnsKey& other) const;
    };
    mutable std::vector<double> columns;
    mutable std::vector<ColumnRun> columnRuns;
    mutable ColumnsKey columnsKey;
    // The stations a curve is drawn through (a few per pixel column), found once per change of
    // its values or of the stations' columns: a paint maps those alone, not every station.
    struct CurveStations {
        bool stale = true;
        ColumnsKey columns;
        bool enveloped = false; // false: the curve has gaps and is thinned point by point
        std::vector<size_t> stations;
    };
    mutable CurveStations modeledStations, regionalStations, ghostStations, pinnedStations;
    // Scratch of drawCurve, kept so that a drag step allocates nothing.
    mutable std::vector<QPointF> chainBuffer, straightBuffer;
    mutable QPolygonF polylineBuffer;
    QPixmap backgroundCache;
    BackgroundKey backgroundCacheKey;
    int backgroundPaints = 0;
};
