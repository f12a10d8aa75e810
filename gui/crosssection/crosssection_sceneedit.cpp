// SPDX-License-Identifier: GPL-3.0-or-later

// The cross-section window's part of the mouse editing in its section drawing: pointer pixels
// become model values here, and every change goes through the bodies' own setters.

#include "gui/crosssection/crosssection.h"

#include "core/document/projectdocument.h"
#include "core/document/wellstore.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/massitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/support/console.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/crosssection/figuredialog.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

// Logged when an index names no mass item in the document, or when the item is none of the body
// types handled below.
const QString kNoMatch = QStringLiteral("CrossSection::updateMassItemFromPosition( ) could not "
                                        "match a crosssectionitem to corresponding massitem.");
const QString kNoCast =
    QStringLiteral("CrossSection::updateMassItemFromPosition( ) couldn't cast the massitem.");

// A corner sent "far" away jumps this many metres along the section line.
constexpr double kFarAway = 10000.0;

// The defaults are finite, so a one- or two-value call checks only the values it passes; this
// keeps NaN or infinity from pointer maths out of every setter.
bool allFinite(double a, double b = 0.0, double c = 0.0) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// Returns false when the item is not of type Item, so callers chain the tries with || and stop at
// the first type that matches.
template <typename Item> bool moveTo(MassItem* item, const Point3D& p) {
    auto* typed = dynamic_cast<Item*>(item);
    if (!typed)
        return false;
    typed->setPosition(p);
    return true;
}

// The text must bring its own opening parenthesis: "Delete corner (" with a prism named Dome gives
// Delete corner ("Dome").
QString withPrismName(const QString& text, const PolygonPrismItem* prism) {
    return text + QLatin1Char('"') + prism->getName() + QStringLiteral("\")");
}

} // namespace

// A candidate list outlives its menu, and the prism it names may have been removed from the
// model since; acting on it then would touch a deleted body.
static bool isListed(const ProjectDocument* document, const MassItem* item) {
    if (!document || !item)
        return false;
    // Only addresses are compared, so a pointer to a removed body is never dereferenced here.
    const std::vector<MassItem*>& items = document->massItems();
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Drags a body to the pointer: its along-line distance becomes the pointer's section x and its
// elevation the pointer's section y. If the pointer is at section x 50, the body's along-line
// distance is 30 and ux is 1, uy is 0, then the body moves from (30, 5) to (50, 5).
void CrossSection::updateMassItemFromPosition(int index, double tx, double ty) {
    const std::vector<MassItem*> items =
        projectDocument ? projectDocument->massItems() : std::vector<MassItem*>();
    // The index comes from the scene and can be out of range after the model changed.
    if (index < 0 || index >= static_cast<int>(items.size()) || !items[index]) {
        logToConsole(kNoMatch);
        return;
    }
    MassItem* item = items[index];
    const Point3D p = item->getPosition();
    const QPointF target = pixelToSection(tx, ty);
    const double length = alongLineDistance(x2, y2);
    // Without a line direction there is nowhere to slide to; the body keeps its map position
    // and only takes the pointer's elevation.
    const double shift = length > 0 ? target.x() - alongLineDistance(p.x, p.y) : 0.0;
    const double ux = length > 0 ? (x2 - x1) / length : 0.0;
    const double uy = length > 0 ? (y2 - y1) / length : 0.0;
    // Moving only along the line's unit direction keeps the body's sideways distance from the line
    // unchanged.
    const Point3D moved(p.x + shift * ux, p.y + shift * uy, target.y());
    if (!allFinite(moved.x, moved.y, moved.z))
        return; // never write an undefined position into the model
    // The first matching type takes the position; a body of none of these types falls through to
    // the log.
    if (moveTo<SphereItem>(item, moved) || moveTo<CylinderItem>(item, moved) ||
        moveTo<CloudItem>(item, moved) || moveTo<PolygonPrismItem>(item, moved))
        return;
    logToConsole(kNoCast);
}

// Resizes by pointer: dx pixels become a radius. Only spheres and cylinders have one; a non-finite
// radius is dropped without a message.
void CrossSection::updateMassItemFromPosition(int index, double dx) {
    const std::vector<MassItem*> items =
        projectDocument ? projectDocument->massItems() : std::vector<MassItem*>();
    if (index < 0 || index >= static_cast<int>(items.size()) || !items[index]) {
        logToConsole(kNoMatch);
        return;
    }
    const double value = pixelsToLength(dx);
    if (auto* sphere = dynamic_cast<SphereItem*>(items[index])) {
        if (allFinite(value))
            sphere->setRadius(value);
    } else if (auto* cylinder = dynamic_cast<CylinderItem*>(items[index])) {
        if (allFinite(value))
            cylinder->setRadius(value);
    } else {
        logToConsole(kNoCast);
    }
}

// Vertex values are relative to the prism's axis point: a is the signed along-line offset and b is
// the height above the axis elevation p.z.
void CrossSection::updateVertexFromPosition(PolygonPrismItem* prism, int vertex, double px,
                                            double py) {
    if (!prism || !isListed(projectDocument, prism) || !scene)
        return;
    const QPointF target = pixelToSection(px, py);
    const Point3D p = prism->getPosition();
    // The scene's orientationSign for this prism multiplies the along-line offset before it is
    // stored as the vertex's first value.
    const double a = scene->orientationSign(prism) * (target.x() - alongLineDistance(p.x, p.y));
    const double b = target.y() - p.z;
    if (allFinite(a, b))
        prism->setVertex(vertex, a, b);
}

// Start is the position when the drag began and pixels the whole pointer way since then, so
// repeated calls never add up rounding errors.
void CrossSection::moveMassItemBy(MassItem* item, const Point3D& start, QPointF pixels) {
    if (!isListed(projectDocument, item))
        return;
    const SectionGeometry g = geometry();
    // A zero way is kept a zero shift, so a level drag leaves the elevation bit for bit.
    const double shift = pixels.x() == 0 ? 0.0 : g.pixelsToLength(pixels.x());
    // pixelsToDepth is negated to give the change in z.
    const double rise = pixels.y() == 0 ? 0.0 : -g.pixelsToDepth(pixels.y());
    const double length = g.sectionLength();
    const double ux = length > 0 ? (x2 - x1) / length : 0.0;
    const double uy = length > 0 ? (y2 - y1) / length : 0.0;
    // A purely vertical drag keeps the map position exactly as it was at the start.
    const Point3D moved = shift == 0
                              ? Point3D(start.x, start.y, start.z + rise)
                              : Point3D(start.x + shift * ux, start.y + shift * uy, start.z + rise);
    if (!allFinite(moved.x, moved.y, moved.z))
        return;
    if (moveTo<SphereItem>(item, moved) || moveTo<CylinderItem>(item, moved) ||
        moveTo<CloudItem>(item, moved) || moveTo<PolygonPrismItem>(item, moved))
        return;
    logToConsole(kNoCast);
}

// Start holds the vertex's values when the drag began. An axis with no way keeps its start value,
// so a drag along one axis leaves the other value exactly as it was.
void CrossSection::dragVertex(PolygonPrismItem* prism, int vertex, const Point3D& start,
                              QPointF pointer, QPointF way) {
    if (!prism || !isListed(projectDocument, prism) || !scene)
        return;
    const QPointF target = pixelToSection(pointer.x(), pointer.y());
    const Point3D p = prism->getPosition();
    const double a =
        way.x() == 0 ? start.x
                     : scene->orientationSign(prism) * (target.x() - alongLineDistance(p.x, p.y));
    const double b = way.y() == 0 ? start.y : target.y() - p.z;
    if (allFinite(a, b))
        prism->setVertex(vertex, a, b);
}

namespace {
// The point of the edge from `from` to `to` nearest to (a, b), all relative to the axis point;
// heights count `exaggeration` times, as the drawing shows them. A corner put there leaves the
// outline, and so the body's effect, as it was.
std::pair<double, double> nearestOnEdge(const Point3D& from, const Point3D& to, double a, double b,
                                        double exaggeration) {
    // Example: the edge runs from (0,0) to (0,5), exaggeration is 2 and the point is (1,3). Then
    // dx is 0, dz is 10, length2 is 100, t is 60/100 = 0.6, and the result is (0,3). An edge of
    // length zero gives t 0, so the result is its start.
    const double dx = to.x - from.x, dz = (to.y - from.y) * exaggeration;
    const double length2 = dx * dx + dz * dz;
    double t =
        length2 > 0.0 ? ((a - from.x) * dx + (b - from.y) * exaggeration * dz) / length2 : 0.0;
    // The clamp keeps the new corner between the edge's two ends.
    t = std::clamp(t, 0.0, 1.0);
    return {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
}
} // namespace

// The pointer is turned into vertex values the way updateVertexFromPosition does it, then snapped
// onto the chosen edge and inserted after the edge's first corner.
bool CrossSection::insertCornerAt(PolygonPrismItem* prism, int edge, QPoint pixel) {
    const std::vector<Point3D>& corners = prism ? prism->vertexList() : std::vector<Point3D>();
    if (!scene || !isListed(projectDocument, prism) || edge < 0 ||
        edge >= static_cast<int>(corners.size()))
        return false;
    const QPointF target = pixelToSection(pixel.x(), pixel.y());
    const Point3D p = prism->getPosition();
    const double pointerA =
        scene->orientationSign(prism) * (target.x() - alongLineDistance(p.x, p.y));
    const double pointerB = target.y() - p.z;
    if (!allFinite(pointerA, pointerB))
        return false;
    // The last edge closes the outline: with 4 corners, edge 3 joins corner 3 to corner 0.
    const size_t next = (static_cast<size_t>(edge) + 1) % corners.size();
    const auto [a, b] = nearestOnEdge(corners[static_cast<size_t>(edge)], corners[next], pointerA,
                                      pointerB, exaggeration);
    // Found before the insertion renumbers the corners: the same edge of the prisms around.
    const std::vector<CrossSectionScene::CornerOf> shared = scene->sharedEdges(prism, edge);
    // The batch lives until the function returns, so the insertions in this prism and in its
    // neighbours all fall under one named change.
    const ProjectDocument::BodyBatch batch(
        *projectDocument, (shared.empty() ? QStringLiteral("Insert a corner in \u201c%1\u201d")
                                          : QStringLiteral("Insert a corner in a shared edge of "
                                                           "\u201c%1\u201d"))
                              .arg(ProjectDocument::displayName(prism)));
    prism->insertVertexAfter(edge, a, b);
    // The neighbours take the very same point, so the boundary stays one.
    const QPointF at = scene->cornerInSection(prism, edge + 1);
    for (const CrossSectionScene::CornerOf& other : shared) {
        const QPointF values = scene->cornerValues(other.prism, at);
        if (allFinite(values.x(), values.y()))
            other.prism->insertVertexAfter(other.index, values.x(), values.y());
    }
    return true;
}

// Starts with the given corner; with alone set, or without a scene, that corner is the whole
// result. Otherwise the corners other prisms share at that place are added.
std::vector<CrossSectionScene::CornerOf>
CrossSection::cornersToDelete(PolygonPrismItem* prism, int vertex, bool alone) const {
    std::vector<CrossSectionScene::CornerOf> corners{{prism, vertex}};
    if (alone || !scene)
        return corners;
    // One corner a prism: a degenerate prism with two corners on the place loses only one.
    for (const CrossSectionScene::CornerOf& other : scene->sharedCorners(prism, vertex))
        if (std::none_of(corners.begin(), corners.end(),
                         [&other](const auto& c) { return c.prism == other.prism; }))
            corners.push_back(other);
    return corners;
}

// An empty string means the deletion is allowed. A prism with exactly kMinCorners corners or fewer
// in the deletion set refuses it, because it would drop below the minimum.
QString CrossSection::cornerDeletionProblem(PolygonPrismItem* prism, int vertex, bool alone) const {
    if (!isListed(projectDocument, prism) || vertex < 0 ||
        vertex >= static_cast<int>(prism->vertexList().size()))
        return QStringLiteral("There is no such corner.");
    for (const CrossSectionScene::CornerOf& c : cornersToDelete(prism, vertex, alone))
        if (static_cast<int>(c.prism->vertexList().size()) <= kMinCorners)
            return QStringLiteral("\u201c%1\u201d would keep fewer than %2 corners")
                .arg(ProjectDocument::displayName(c.prism))
                .arg(kMinCorners);
    return QString();
}

// The check comes first, so either every corner in the set is removed or none is. Each entry
// belongs to a different prism, so removing one never shifts another entry's index.
bool CrossSection::deleteCorner(PolygonPrismItem* prism, int vertex, bool alone) {
    if (!cornerDeletionProblem(prism, vertex, alone).isEmpty())
        return false;
    const std::vector<CrossSectionScene::CornerOf> corners = cornersToDelete(prism, vertex, alone);
    const QString text = corners.size() > 1
                             ? QStringLiteral("Delete a shared corner of \u201c%1\u201d")
                             : QStringLiteral("Delete a corner of \u201c%1\u201d");
    const ProjectDocument::BodyBatch batch(*projectDocument,
                                           text.arg(ProjectDocument::displayName(prism)));
    for (const CrossSectionScene::CornerOf& c : corners)
        c.prism->removeVertex(c.index);
    return true;
}

// "Delete corner" for each corner in reach. A shared corner is offered once, to be taken from
// every prism sharing it (Alt held takes it from the nearest prism only), and from each of
// them alone; an entry that would leave a prism fewer than three corners is shown disabled,
// saying why.
void CrossSection::addCornerDeletionEntries(QMenu* menu) {
    // This matches the reach of the send-far entries in buildSceneMenu.
    constexpr int kReach = 4;
    std::vector<int> reached;
    for (int i = 0; i < static_cast<int>(vertexMenuCandidates.size()); ++i)
        if (vertexMenuCandidates[i].distance <= kReach)
            reached.push_back(i);
    // An empty problem leaves the entry enabled. Only the shared entry appends the reason to its
    // text; the others show it through the status tip alone.
    const auto refuse = [](QAction* entry, const QString& problem, bool showWhy) {
        if (problem.isEmpty())
            return;
        entry->setEnabled(false);
        entry->setStatusTip(QStringLiteral("A prism keeps at least 3 corners."));
        if (showWhy)
            entry->setText(entry->text() + QStringLiteral(" \u2013 ") + problem);
    };
    // Prisms already covered: a later candidate from one of them is skipped, whichever corner it
    // names, so a shared corner reached through several prisms is offered only once.
    std::vector<const PolygonPrismItem*> offered;
    for (int i : reached) {
        PolygonPrismItem* prism = vertexMenuCandidates[i].prism;
        const int vertex = vertexMenuCandidates[i].index;
        if (std::find(offered.begin(), offered.end(), prism) != offered.end())
            continue;
        const std::vector<CrossSectionScene::CornerOf> shared =
            cornersToDelete(prism, vertex, false);
        for (const CrossSectionScene::CornerOf& c : shared)
            offered.push_back(c.prism);
        if (shared.size() == 1) {
            // The prism is named only when more than one candidate is in reach.
            const QString text = reached.size() > 1
                                     ? withPrismName(QStringLiteral("Delete corner ("), prism)
                                     : QStringLiteral("Delete corner");
            QAction* entry = menu->addAction(text);
            // The slot reads the Alt key when the entry is triggered, not when the menu is built.
            connect(entry, &QAction::triggered, this, [this, i]() { removeThisVertexSlot(i); });
            refuse(entry, cornerDeletionProblem(prism, vertex, true), false);
            continue;
        }
        QStringList names;
        for (const CrossSectionScene::CornerOf& c : shared)
            names << QStringLiteral("\"%1\"").arg(c.prism->getName());
        QAction* all = menu->addAction(
            QStringLiteral("Delete shared corner (%1)").arg(names.join(QStringLiteral(", "))));
        connect(all, &QAction::triggered, this, [this, i]() { removeThisVertexSlot(i); });
        refuse(all, cornerDeletionProblem(prism, vertex, false), true);
        for (const CrossSectionScene::CornerOf& c : shared) {
            QAction* alone = menu->addAction(
                QStringLiteral("Delete corner of \"%1\" only").arg(c.prism->getName()));
            PolygonPrismItem* owner = c.prism;
            const int index = c.index;
            // The prism pointer is captured, not the candidate index; deleteCorner checks it again
            // through cornerDeletionProblem before it acts.
            connect(alone, &QAction::triggered, this,
                    [this, owner, index]() { deleteCorner(owner, index, true); });
            refuse(alone, cornerDeletionProblem(owner, index, true), false);
        }
    }
}

// Stores the position for addVertexHereSlot and refreshes both candidate lists. The slots index
// into these lists later, and they stay as built until the next menu. The menu is parented to the
// scene, and the caller deletes it.
QMenu* CrossSection::buildSceneMenu(QPoint position) {
    menuPosition = position;
    auto* menu = new QMenu(QStringLiteral("Menu"), scene);
    if (scene) {
        vertexMenuCandidates = scene->vertexCandidates(position.x(), position.y());
        edgeMenuCandidates = scene->edgeCandidates(position.x(), position.y());
    } else {
        vertexMenuCandidates.clear();
        edgeMenuCandidates.clear();
    }
    // The distance test here is strict, while the entries below accept candidates up to and
    // including their limit.
    const auto nearer = [](const std::vector<PrismCandidate>& list, int pixels) {
        return std::any_of(list.begin(), list.end(),
                           [pixels](const PrismCandidate& c) { return c.distance < pixels; });
    };
    const auto addEntries = [&](const std::vector<PrismCandidate>& list, int within,
                                const QString& text, void (CrossSection::*slot)(int)) {
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            if (list[i].distance > within)
                continue;
            QAction* entry = menu->addAction(withPrismName(text, list[i].prism));
            // The index is captured, not the prism; the slot looks it up again in the member list
            // and checks it there.
            connect(entry, &QAction::triggered, this, [this, slot, i]() { (this->*slot)(i); });
        }
    };
    // The corner entries name their prism only when more than one is in reach.
    const auto addCornerEntries = [&](const std::vector<PrismCandidate>& list, int within,
                                      const QString& text, void (CrossSection::*slot)(int)) {
        const auto reached = std::count_if(
            list.begin(), list.end(), [within](const auto& c) { return c.distance <= within; });
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            if (list[i].distance > within)
                continue;
            const QString named =
                reached > 1 ? withPrismName(text + QStringLiteral(" ("), list[i].prism) : text;
            QAction* entry = menu->addAction(named);
            connect(entry, &QAction::triggered, this, [this, slot, i]() { (this->*slot)(i); });
        }
    };
    // Corner entries win: within 5 pixels of a corner, no edge insertion is offered.
    if (nearer(vertexMenuCandidates, 5)) {
        addCornerDeletionEntries(menu);
        addEntries(vertexMenuCandidates, 4, QStringLiteral("Send this vertex far left ("),
                   &CrossSection::sendThisVertexLeftSlot);
        addEntries(vertexMenuCandidates, 4, QStringLiteral("Send this vertex far right ("),
                   &CrossSection::sendThisVertexRightSlot);
    } else if (nearer(edgeMenuCandidates, 10)) {
        addCornerEntries(edgeMenuCandidates, 9, QStringLiteral("Insert corner here"),
                         &CrossSection::addVertexHereSlot);
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Backdrop picture..."), this, &CrossSection::openBackdropDialog);
    // Removing wells is offered only when the document has a well store with a source.
    if (const WellStore* store = WellStore::find(projectDocument); store && store->source())
        menu->addAction(QStringLiteral("Remove wells"), this,
                        [this] { WellStore::of(*projectDocument).remove(); });
    menu->addAction(saveCrossSectionAction);
    connect(menu->addAction(QStringLiteral("Save figure...")), &QAction::triggered, this,
            [this] { saveFigureThroughDialog(this); });
    return menu;
}

void CrossSection::customCrossSectionMenuSlot(QPoint position) {
    // Any drag in progress is ended before the menu takes the mouse.
    if (scene)
        scene->endDrag();
    QMenu* menu = buildSceneMenu(position);
    // exec blocks until the menu closes, so the actions and their connections live until the
    // delete.
    menu->exec(QCursor::pos());
    delete menu;
}

namespace {

// The corner that vertex-menu candidate i names, when the candidate and its prism still exist.
struct ChosenCorner {
    PolygonPrismItem* prism = nullptr;
    int vertex = 0;
    Point3D corner;
};

} // namespace

// Fails when the index is out of range, when the prism has left the document, or when the vertex
// no longer exists because the prism changed after the menu was built. The corner's values are
// copied at the moment of choice.
static bool chooseCorner(const ProjectDocument* document, const std::vector<PrismCandidate>& list,
                         int i, ChosenCorner& chosen) {
    if (i < 0 || i >= static_cast<int>(list.size()) || !isListed(document, list[i].prism))
        return false;
    chosen.prism = list[i].prism;
    chosen.vertex = list[i].index;
    const std::vector<Point3D>& corners = chosen.prism->vertexList();
    if (chosen.vertex < 0 || chosen.vertex >= static_cast<int>(corners.size()))
        return false;
    chosen.corner = corners[chosen.vertex];
    return true;
}

void CrossSection::removeThisVertexSlot(int i) {
    ChosenCorner c;
    if (chooseCorner(projectDocument, vertexMenuCandidates, i, c))
        deleteCorner(c.prism, c.vertex,
                     QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
}

void CrossSection::sendThisVertexLeftSlot(int i) {
    ChosenCorner c;
    if (!chooseCorner(projectDocument, vertexMenuCandidates, i, c) || !scene)
        return;
    // The orientation sign turns "left as drawn" into the prism's own axis: with sigma -1, a
    // corner at 20 goes to 10020.
    const int sigma = scene->orientationSign(c.prism);
    c.prism->setVertex(c.vertex, c.corner.x - kFarAway * sigma, c.corner.y);
}

void CrossSection::sendThisVertexRightSlot(int i) {
    ChosenCorner c;
    if (!chooseCorner(projectDocument, vertexMenuCandidates, i, c) || !scene)
        return;
    const int sigma = scene->orientationSign(c.prism);
    c.prism->setVertex(c.vertex, c.corner.x + kFarAway * sigma, c.corner.y);
}

void CrossSection::addVertexHereSlot(int j) {
    if (j < 0 || j >= static_cast<int>(edgeMenuCandidates.size()))
        return;
    // The corner goes where the menu was opened, not where the cursor is now.
    insertCornerAt(edgeMenuCandidates[j].prism, edgeMenuCandidates[j].index, menuPosition);
}
