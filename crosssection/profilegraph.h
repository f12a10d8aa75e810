/*
 * Declares the widget that plots station values against distance, with its hover readout. Callers
 * hand in the observation set, distances, modeled and empirical values, ranges and y tick
 * settings. Getters expose the stored state, the fixed margins and the last readout. Conversion
 * between values and pixels, and nearest-point lookup, are public so that callers can work in the
 * same pixel space the widget paints.
 */
#pragma once

#include <QImage>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <vector>

class ObservationSet;
class QPainter;
struct ProfileMapping;

// The upper half of a cross-section window: modeled and empirical gravity plotted against
// the along-line distance of each station, with axes in the display units and a hover box.
class ProfileGraph : public QWidget {
    Q_OBJECT

public:
    explicit ProfileGraph(QWidget* parent = nullptr);

    // Stores a raw pointer without taking ownership and without scheduling a repaint. The readout
    // shows only coordinates while this is null.
    void setObservationSet(ObservationSet* set) { observationSet = set; }
    ObservationSet* getObservationSet() const { return observationSet; }
    void setModeledData(std::vector<double> distances, std::vector<double> values);
    void setEmpiricalData(std::vector<double> values);
    void setXRange(double newXmin, double newXmax);
    void setYRange(double newYlow, double newYhigh);
    // Neither y tick setter calls update(); the change shows at the next repaint.
    void setYTick0(double value) { yTick0 = value; }
    void setYTickInterval(double value) { yTickInterval = value; }

    double getXTickInterval() const { return xTickInterval; }
    double getXmin() const { return xmin; }
    double getXmax() const { return xmax; }
    double getYlow() const { return ylow; }
    double getYhigh() const { return yhigh; }
    double getYTick0() const { return yTick0; }
    double getYTickInterval() const { return yTickInterval; }
    // Indexed by station, like getModeled and getEmpirical.
    const std::vector<double>& getDistances() const { return xs; }
    const std::vector<double>& getModeled() const { return modeled; }
    const std::vector<double>& getEmpirical() const { return empirical; }
    int getLeftMargin() const { return leftMargin; }
    int getRightMargin() const { return rightMargin; }
    int getTopMargin() const { return topMargin; }
    int getBottomMargin() const { return bottomMargin; }

    QPointF valueToPixel(double x, double g) const;
    QPointF pixelToValue(double px, double py) const;
    // The modeled index counts only stations with a value; the empirical index is a station index.
    double nearestModeledPoint(int x, int y, int& index) const;
    double nearestEmpiricalPoint(int x, int y, int& index) const;

    // Rebuilds the hover box for the pointer at (a, b); public so that it can be shown
    // without a real pointer.
    void updateReadout(int a, int b);
    // A transparent overlay the size of the widget, empty outside the plot area.
    const QImage& getReadoutImage() const { return readoutImage; }
    const QStringList& getReadoutLines() const { return readoutLines; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    ProfileMapping mapping() const;
    std::vector<QPointF> empiricalPixels() const;
    std::vector<QPointF> modeledPixels() const;
    void drawCurve(QPainter& painter, const std::vector<QPointF>& points) const;
    void drawMark(QPainter& painter, QPointF pixel, const QColor& color) const;
    void drawMarks(QPainter& painter, const std::vector<QPointF>& pixels) const;
    static QRect markRect(QPointF pixel);
    void drawTicks(QPainter& painter) const;
    void drawUnitLabels(QPainter& painter) const;
    QStringList readoutTextAndMarks(QPainter& painter, int a, int b) const;

    // Station distances, shared by both value lists.
    std::vector<double> xs;
    // NODATA_VALUE marks a station without a value.
    std::vector<double> modeled;
    std::vector<double> empirical;
    double xmin = 0.0, xmax = 1.0;
    double ylow = 0.0, yhigh = 100.0;
    ObservationSet* observationSet = nullptr;
    QPoint lastMousePosition{0, 0};
    // Pixels around the plot area; no shown member changes them.
    int leftMargin = 100, rightMargin = 20, bottomMargin = 30, topMargin = 25;
    // Derived from the x range by setXRange.
    double xTickInterval = 10.0;
    double yTick0 = 0.0;
    double yTickInterval = 20.0;
    QImage readoutImage;
    QStringList readoutLines;
};
