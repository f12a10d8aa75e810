/*
 * Holds a cross-section window's line endpoints, axis limits and margins, and answers coordinate
 * questions by building a SectionGeometry from them. The setters only store values. Each
 * conversion between section coordinates and pixels builds a fresh geometry, so it reflects the
 * current fields and scene width. The destructor tells the main window to drop this section, and
 * removing an observation set clears the pointer when it matches. The remaining members return
 * empty or fixed values.
 */
#include "crosssection/crosssection.h"

#include "app/mainwindow.h"

// TODO(cross sections): placeholder bodies until the window, graph and scene land.

CrossSection::CrossSection(MainWindow* mainWindow) : mainWindow(mainWindow) {
    setWindowTitle(QStringLiteral("Cross Section"));
}

CrossSection::~CrossSection() {
    // Unregisters from the main window, so that it keeps no pointer to a destroyed section.
    if (mainWindow)
        mainWindow->removeCrossSection(this);
}

void CrossSection::closeContainerWindow() {
    if (containerWindow)
        containerWindow->close();
    // Cleared even when there was no window, so a second call does nothing.
    containerWindow = nullptr;
}
QByteArray CrossSection::saveSplitterState() const {
    return QByteArray();
}
void CrossSection::restoreSplitterState(const QByteArray&) {}
void CrossSection::updateCrossSection() {}
void CrossSection::updateObservationSetCombo() {}
void CrossSection::observationSetRemoved(ObservationSet* set) {
    if (observationSet == set)
        observationSet = nullptr;
}
void CrossSection::updateControls() {}
int CrossSection::getObservationSetIndex() const {
    return -1;
}
void CrossSection::setObservationSet(int) {}
void CrossSection::setX1(double v) {
    x1 = v;
}
void CrossSection::setY1(double v) {
    y1 = v;
}
void CrossSection::setX2(double v) {
    x2 = v;
}
void CrossSection::setY2(double v) {
    y2 = v;
}
void CrossSection::setAutomaticYAxis(bool automatic) {
    automaticYAxis = automatic;
}
void CrossSection::setYlow(double v) {
    ylow = v;
}
void CrossSection::setYhigh(double v) {
    yhigh = v;
}
void CrossSection::setYtick0(double v) {
    ytick0 = v;
}
void CrossSection::setYtickinterval(double v) {
    ytickinterval = v;
}
void CrossSection::setXmin(double v) {
    xmin = v;
}
void CrossSection::setXmax(double v) {
    xmax = v;
}
void CrossSection::setRealzoffset(double v) {
    realzoffset = v;
}
SectionGeometry CrossSection::geometry() const {
    SectionGeometry g;
    g.x1 = x1;
    g.y1 = y1;
    g.x2 = x2;
    g.y2 = y2;
    g.xmin = xmin;
    g.xmax = xmax;
    g.realzoffset = realzoffset;
    g.leftMargin = leftMargin;
    g.rightMargin = rightMargin;
    g.topMargin = topMargin;
    // Uses the scene widget's width when one exists, and the section window's own width otherwise.
    g.sceneWidth = sceneWidget ? sceneWidget->width() : width();
    return g;
}

double CrossSection::alongLineDistance(double x, double y) const {
    return geometry().alongLineDistance(x, y);
}
QPointF CrossSection::sectionToPixel(double s, double z) const {
    return geometry().sectionToPixel(s, z);
}
QPointF CrossSection::pixelToSection(double px, double py) const {
    return geometry().pixelToSection(px, py);
}
double CrossSection::lengthToPixels(double metres) const {
    return geometry().lengthToPixels(metres);
}
double CrossSection::pixelsToLength(double pixels) const {
    return geometry().pixelsToLength(pixels);
}
