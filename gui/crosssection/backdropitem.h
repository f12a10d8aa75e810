// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/section/backdrop.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class CrossSection;
class QDir;
class QPainter;

// The picture behind one cross section's bodies: what the project keeps of it, the picture
// itself, and the dragging of its corner marks in the section drawing.
//
// A large picture (a whole seismic line scanned at 10 000 pixels) must cost nothing at a drag
// step: the drawing keeps it in a layer that a drag does not repaint, and whenever that layer
// is painted the picture is drawn from a copy scaled for the current zoom, made from the
// nearest of a chain of halved copies, so that making it costs about the pixels shown.
class BackdropItem : public QObject {
    Q_OBJECT

public:
    explicit BackdropItem(CrossSection* section);

    const StoredBackdrop& stored() const { return storedBackdrop; }
    const std::optional<Backdrop>& backdrop() const { return storedBackdrop.backdrop; }
    // As the project holds it, without a step of the history; the picture is read from its
    // path, a relative one from the current folder (the project's). False when a backdrop is
    // named whose picture could not be read: loadProblem() says why, and the backdrop is kept
    // to be written back as it was.
    bool setStored(const StoredBackdrop& stored);
    // A change the user made: one step of the history (while the document records).
    void change(const std::optional<Backdrop>& after, const QString& text);
    // Without a step: the undo and redo of change().
    void apply(const std::optional<Backdrop>& backdrop);
    // The path as it is to be written from folder `to` (Save As to another folder).
    QString rebasedPath(const QDir& from, const QDir& to) const;
    void setPath(const QString& path);

    bool hasPicture() const { return !levels.empty(); }
    QSize pictureSize() const { return hasPicture() ? levels.front().size() : QSize(); }
    const QString& loadProblem() const { return problem; }
    // Changes whenever the drawn picture would: the drawing's kept layers compare it.
    quint64 revision() const { return revisionCount; }
    // How often the copy for the zoom was made; a drag or a repaint at the same view makes none.
    int scaledCopies() const { return scaledCopyCount; }

    // Draws the picture (and, with `marks`, its corner marks) into `view`, a part of the
    // drawing in its pixels.
    void draw(QPainter& painter, const SectionGeometry& geometry, const QRectF& view, bool marks);
    // The corner pixels: top left, top right, bottom left, bottom right.
    std::vector<QPointF> cornerPixels(const SectionGeometry& geometry) const;
    // The corner mark within reach of `pixel`, if any.
    std::optional<BackdropCorner> cornerNear(QPointF pixel, const SectionGeometry& geometry) const;
    static constexpr double kMarkReach = 6.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPicture();
    void changed();
    void makeScaledCopy(const QRectF& target, const QRectF& shown, qreal ratio, bool mirrored);
    void drawMarks(QPainter& painter, const std::vector<QPointF>& corners) const;
    bool pressCorner(QPointF pixel);
    void dragCorner(QPointF pixel);
    void releaseCorner();
    void cancelCorner();

    CrossSection* section;
    StoredBackdrop storedBackdrop;
    QString loadedFile; // absolute
    QString problem;
    // The picture, then each half the size of the one before, down to a few hundred pixels.
    std::vector<QImage> levels;
    struct ScaledCopy {
        QRectF target; // where the whole picture would lie
        QRectF shown;  // the part of it in view
        qreal ratio = 1.0;
        QImage image;
    };
    ScaledCopy scaled;
    QRectF scaledDestination; // where the copy is drawn: whole pixels of the picture
    quint64 revisionCount = 1;
    int scaledCopyCount = 0;
    // A corner drag: the corner and the backdrop at the press.
    std::optional<BackdropCorner> draggedCorner;
    Backdrop pressBackdrop;
};
