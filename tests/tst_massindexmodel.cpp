// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/massitemobserver.h"
#include "core/model/massrowgeometry.h"
#include "core/model/sphereitem.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/model/massindexitemdelegate.h"
#include "gui/model/massindexmodel.h"
#include "tests/testsupport.h"

#include <QAbstractItemModelTester>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
using testsupport::CountingObserver;

// An item list the way the main window keeps it, with the model over it.
struct ModelFixture {
    // Each sphere is built with a pointer to this observer, and rowOperationsAndDefaults reads its
    // changed and renamed counts to prove that calls through bad indexes reach no item.
    CountingObserver observer;
    // owned keeps the spheres alive while items holds only raw pointers for the model to read.
    // Members are built in declaration order, so items exists before the model that reads it is
    // built over it.
    std::vector<std::unique_ptr<SphereItem>> owned;
    std::vector<MassItem*> items;
    // The model reads items itself rather than a snapshot: rows pushed onto items show up in
    // rowCount, and a rename shows at once.
    MassIndexModel model{items};

    // Appends at the end of the list: row is the old size, for example 0 for the first sphere and
    // 1 for the second. The list grows only between beginInsertItem and endInsertItem, which is
    // the order QAbstractItemModelTester checks in modelReadsTheLiveList.
    SphereItem* append(const QString& name) {
        owned.push_back(std::make_unique<SphereItem>(&observer));
        SphereItem* sphere = owned.back().get();
        sphere->setName(name);
        const int row = static_cast<int>(items.size());
        model.beginInsertItem(row);
        items.push_back(sphere);
        model.endInsertItem();
        return sphere;
    }
};

// Local and global positions are both at, and the pressed buttons equal the event's button, with
// no modifiers.
QMouseEvent mouseEvent(QEvent::Type type, QPoint at, Qt::MouseButton button) {
    return QMouseEvent(type, QPointF(at), QPointF(at), button, button, Qt::NoModifier);
}
} // namespace

class TestMassIndexModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initTellurixResources(); }

    // The expected numbers follow one rule. side is the row height minus 4, top is the row top
    // plus 2, and the four squares step right by side + 2 from left + 2. The name starts 2 pixels
    // after the last square. For a 20-pixel row at x 0 this gives 16, 2, 20, 38, 56 and a name at
    // 56 + 16 + 2 = 74.
    void rowGeometry_data() {
        QTest::addColumn<QRect>("row");
        QTest::addColumn<int>("side");
        QTest::addColumn<QList<int>>("squareLefts");
        QTest::addColumn<int>("nameLeft");
        QTest::addColumn<int>("top");
        QTest::newRow("20-pixel row at the origin")
            << QRect(0, 0, 100, 20) << 16 << QList<int>{2, 20, 38, 56} << 74 << 2;
        QTest::newRow("third row of a shifted view")
            << QRect(5, 40, 300, 20) << 16 << QList<int>{7, 25, 43, 61} << 79 << 42;
        // A 30-pixel row gives side 26, lefts 2, 30, 58 and 86, and a name at 86 + 26 + 2 = 114.
        QTest::newRow("taller row grows the squares")
            << QRect(0, 0, 100, 30) << 26 << QList<int>{2, 30, 58, 86} << 114 << 2;
    }
    void rowGeometry() {
        QFETCH(QRect, row);
        QFETCH(int, side);
        QFETCH(QList<int>, squareLefts);
        QFETCH(int, nameLeft);
        QFETCH(int, top);
        // The geometry is computed from the row rectangle alone, so a shifted row moves every part
        // by the same offset.
        const MassRowGeometry geometry(row);
        const QList<QRect> squares{geometry.activeMark, geometry.visibleMark, geometry.colorSquare,
                                   geometry.kindIcon};
        for (int i = 0; i < squares.size(); ++i) {
            QCOMPARE(squares[i], QRect(squareLefts[i], top, side, side));
            // The squares span the row from 2 pixels below its top to 2 above its bottom.
            QCOMPARE(squares[i].bottom(), row.bottom() - 2);
        }
        QCOMPARE(geometry.nameArea.left(), nameLeft);
        QCOMPARE(geometry.nameArea.height(), side);
        // The name area is 800 wide whatever the row width, 100 or 300 here, so it runs past the
        // row; paintsMarksColourAndName clips it to the image before scanning.
        QCOMPARE(geometry.nameArea.width(), 800);
    }

    // In a 200×20 row the active mark covers x 2..17, the visible mark 20..35, the colour 38..53
    // and the kind icon 56..71, all at y 2..17. Each row probes an edge or a gap of that layout.
    void hitTest_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("expected");
        using Hit = MassRowGeometry::Hit;
        QTest::newRow("left gap") << QPoint(1, 10) << int(Hit::None);
        QTest::newRow("active, first pixel") << QPoint(2, 2) << int(Hit::ActiveMark);
        QTest::newRow("active, last pixel") << QPoint(17, 17) << int(Hit::ActiveMark);
        QTest::newRow("gap after active") << QPoint(18, 10) << int(Hit::None);
        QTest::newRow("visible") << QPoint(20, 10) << int(Hit::VisibleMark);
        QTest::newRow("visible, last pixel") << QPoint(35, 17) << int(Hit::VisibleMark);
        QTest::newRow("colour") << QPoint(38, 10) << int(Hit::ColorSquare);
        QTest::newRow("top margin above colour") << QPoint(40, 1) << int(Hit::None);
        QTest::newRow("bottom margin below colour") << QPoint(40, 18) << int(Hit::None);
        QTest::newRow("kind icon is not clickable") << QPoint(60, 10) << int(Hit::None);
        QTest::newRow("name") << QPoint(90, 10) << int(Hit::None);
    }
    void hitTest() {
        QFETCH(QPoint, point);
        QFETCH(int, expected);
        // Hit is compared as int because the data column stores it that way.
        QCOMPARE(int(MassRowGeometry(QRect(0, 0, 200, 20)).hitTest(point)), expected);
    }

    void modelReadsTheLiveList() {
        ModelFixture f;
        // With QtTest reporting, any inconsistency the tester sees between the model's signals and
        // its answers fails this test.
        QAbstractItemModelTester tester(&f.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(f.model.rowCount(), 0);
        // On an empty model, row 0 is past the end and yields an invalid QVariant rather than a
        // crash.
        QVERIFY(!f.model.data(f.model.index(0)).isValid());

        SphereItem* a = f.append(QStringLiteral("alpha"));
        f.append(QStringLiteral("beta"));
        QCOMPARE(f.model.rowCount(), 2);
        QCOMPARE(f.model.data(f.model.index(1)).toString(), QStringLiteral("beta"));
        // Only the display text is served; the decoration role gives nothing.
        QVERIFY(!f.model.data(f.model.index(1), Qt::DecorationRole).isValid());
        QVERIFY(!f.model.data(f.model.index(2)).isValid());
        // The row is not editable. Even so, an EditRole setData on a valid row returns true and
        // emits one dataChanged while keeping the name, as the next lines check.
        QVERIFY(!(f.model.flags(f.model.index(0)) & Qt::ItemIsEditable));

        // No copy inside: a rename shows at once.
        a->setName(QStringLiteral("renamed"));
        QCOMPARE(f.model.data(f.model.index(0)).toString(), QStringLiteral("renamed"));

        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        QVERIFY(f.model.setData(f.model.index(1), QStringLiteral("ignored"), Qt::EditRole));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.model.data(f.model.index(1)).toString(), QStringLiteral("beta"));
        // DisplayRole writes and writes through an invalid index are refused.
        QVERIFY(!f.model.setData(f.model.index(1), QStringLiteral("x"), Qt::DisplayRole));
        QVERIFY(!f.model.setData(QModelIndex(), QStringLiteral("x"), Qt::EditRole));
        // Of these two calls, exactly one dataChanged results: row 5 lies past the end of a
        // two-row list.
        f.model.itemChanged(5);
        f.model.allItemsChanged();
        QCOMPARE(changed.count(), 2);

        // The pointer is erased only between the begin and end calls. Afterwards the old row 1,
        // beta, is row 0.
        f.model.beginRemoveItem(0);
        f.items.erase(f.items.begin());
        f.model.endRemoveItem();
        QCOMPARE(f.model.data(f.model.index(0)).toString(), QStringLiteral("beta"));

        f.model.beginRemoveAllItems();
        f.items.clear();
        f.model.endRemoveAllItems();
        QCOMPARE(f.model.rowCount(), 0);
        // Removing all from an empty list announces nothing.
        f.model.beginRemoveAllItems();
        // Neither call is checked directly; the tester would fail the test if they announced a
        // change to rows that do not exist.
        f.model.endRemoveAllItems();
    }

    // A row is announced when what it shows changes, and only then: a body dragged in a
    // section changes at every step, and repainting its unchanged row each time is waste.
    void rowAnnouncedOnlyWhenItsLookChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<int>>("announced");
        // Position and density do not change anything the row shows, so no row is announced.
        QTest::newRow("move") << "move" << QList<int>{};
        QTest::newRow("density") << "density" << QList<int>{};
        QTest::newRow("rename") << "rename" << QList<int>{0};
        QTest::newRow("switch off") << "switch off" << QList<int>{0};
        QTest::newRow("hide") << "hide" << QList<int>{0};
        QTest::newRow("recolour") << "recolour" << QList<int>{0};
        // A swap changes what both rows show, so both are announced, and a second swap announces
        // both again.
        QTest::newRow("swap rows") << "swap rows" << QList<int>{0, 1};
        QTest::newRow("swap rows back and forth") << "swap twice" << QList<int>{0, 1, 0, 1};
        // After inserting beta in front, the list reads beta, alpha, beta; rows 0 and 1 are
        // announced when re-checked.
        QTest::newRow("row inserted above") << "insert" << QList<int>{0, 1};
    }
    void rowAnnouncedOnlyWhenItsLookChanges() {
        QFETCH(QString, change);
        QFETCH(QList<int>, announced);
        ModelFixture f;
        SphereItem* a = f.append(QStringLiteral("alpha"));
        f.append(QStringLiteral("beta"));
        // What the rows show now is known to the model once they were announced.
        f.model.itemChanged(0);
        f.model.itemChanged(1);
        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        // Swaps the pointers, not the spheres, then asks the model to re-check both rows.
        const auto swapRows = [&f] {
            std::swap(f.items[0], f.items[1]);
            f.model.itemChanged(0);
            f.model.itemChanged(1);
        };
        if (change == "move")
            a->setPosition(Point3D(10, 0, -50));
        else if (change == "density")
            a->setDensity(-123);
        else if (change == "rename")
            a->setName(QStringLiteral("renamed"));
        else if (change == "switch off")
            a->setActive(false);
        else if (change == "hide")
            a->setVisible(false);
        else if (change == "recolour")
            a->setColor(Qt::red);
        // The property changes all touch a, which is row 0; both rows are then re-checked, so an
        // announcement of row 1 would show a row reported without a change.
        if (change.startsWith("swap")) {
            swapRows();
            if (change == "swap twice")
                swapRows();
        } else if (change == "insert") {
            f.model.beginInsertItem(0);
            // The inserted pointer is the one at index 1 before the insert, beta, so the same
            // sphere appears twice.
            f.items.insert(f.items.begin(), f.items[1]);
            f.model.endInsertItem();
            f.model.itemChanged(0);
            f.model.itemChanged(1);
        } else {
            f.model.itemChanged(0);
            f.model.itemChanged(1);
        }
        QList<int> rows;
        // The first argument of dataChanged is its top-left index; only its row is collected, in
        // emission order.
        for (const QList<QVariant>& signal : changed)
            rows << signal.at(0).toModelIndex().row();
        QCOMPARE(rows, announced);
    }

    void rowOperationsAndDefaults() {
        ModelFixture f;
        SphereItem* sphere = f.append(QStringLiteral("s"));
        sphere->setColor(QColor(10, 20, 30));
        const QModelIndex row = f.model.index(0);
        // The type name of a sphere row is its class name, SphereItem.
        QCOMPARE(f.model.getTypeName(row), QStringLiteral("SphereItem"));
        QCOMPARE(f.model.getColor(row), QColor(10, 20, 30));
        QVERIFY(f.model.isActive(row));
        // These setters reach the sphere behind the row, as the following checks on sphere show.
        f.model.setActive(row, false);
        f.model.setVisible(row, false);
        f.model.setColor(row, QColor(Qt::blue));
        QVERIFY(!sphere->isActive());
        QVERIFY(!sphere->isVisible());
        QCOMPARE(sphere->getColor(), QColor(Qt::blue));

        // Past the end, invalid, or an index of another model: defaults, nothing reached.
        QStandardItemModel other(3, 1);
        // The baseline taken before the bad calls; the sum must be unchanged after them.
        const int notifications = f.observer.changed + f.observer.renamed;
        for (const QModelIndex& bad :
             {f.model.index(1), QModelIndex(), other.index(0, 0), other.index(2, 0)}) {
            QVERIFY(!f.model.isActive(bad));
            QVERIFY(!f.model.isVisible(bad));
            // A bad index reports inactive, invisible, a mid grey of 170 in each channel and an
            // empty type name.
            QCOMPARE(f.model.getColor(bad), QColor(170, 170, 170, 255));
            QCOMPARE(f.model.getTypeName(bad), QString());
            f.model.setActive(bad, true);
            f.model.setVisible(bad, true);
            f.model.setColor(bad, QColor(Qt::red));
        }
        QCOMPARE(f.observer.changed + f.observer.renamed, notifications);
        // setActive(bad, true) did not reach the sphere, which stays switched off from above.
        QVERIFY(!sphere->isActive());
    }

    void delegateClicks_data() {
        QTest::addColumn<int>("eventType");
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("visible");
        // option.rect places row 1 at y 20..39, so its squares lie at y 22..37. (9, 30) hits the
        // active mark at x 2..17, (27, 30) the visible mark at x 20..35, (60, 30) the kind icon
        // and (120, 30) the name.
        const int release = QEvent::MouseButtonRelease;
        const int dbl = QEvent::MouseButtonDblClick;
        // The row under test starts active and visible and lies at y 20..39.
        QTest::newRow("release on active mark")
            << release << int(Qt::LeftButton) << QPoint(9, 30) << true << false << true;
        QTest::newRow("double click on active mark")
            << dbl << int(Qt::LeftButton) << QPoint(9, 30) << true << false << true;
        QTest::newRow("release on visible mark")
            << release << int(Qt::LeftButton) << QPoint(27, 30) << true << true << false;
        QTest::newRow("press is not handled")
            << int(QEvent::MouseButtonPress) << int(Qt::LeftButton) << QPoint(9, 30) << false
            << true << true;
        QTest::newRow("right release passes through")
            << release << int(Qt::RightButton) << QPoint(9, 30) << false << true << true;
        // A right double click is consumed but toggles nothing.
        QTest::newRow("right double click is swallowed")
            << dbl << int(Qt::RightButton) << QPoint(9, 30) << true << true << true;
        QTest::newRow("name only selects")
            << release << int(Qt::LeftButton) << QPoint(120, 30) << false << true << true;
        QTest::newRow("kind icon only selects")
            << release << int(Qt::LeftButton) << QPoint(60, 30) << false << true << true;
        // y 10 is inside row 0, above this row's rectangle, so nothing is hit.
        QTest::newRow("mark position of another row")
            << release << int(Qt::LeftButton) << QPoint(9, 10) << false << true << true;
    }
    void delegateClicks() {
        QFETCH(int, eventType);
        QFETCH(int, button);
        QFETCH(QPoint, at);
        QFETCH(bool, consumed);
        QFETCH(bool, active);
        QFETCH(bool, visible);
        ModelFixture f;
        f.append(QStringLiteral("first"));
        SphereItem* sphere = f.append(QStringLiteral("second"));
        MassIndexItemDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 20, 200, 20);
        QMouseEvent event =
            mouseEvent(QEvent::Type(eventType), at, static_cast<Qt::MouseButton>(button));
        // index(1) is the second sphere, the one that the active and visible checks read.
        QCOMPARE(delegate.editorEvent(&event, &f.model, option, f.model.index(1)), consumed);
        QCOMPARE(sphere->isActive(), active);
        QCOMPARE(sphere->isVisible(), visible);
        // No click may rename the sphere.
        QCOMPARE(sphere->getName(), QStringLiteral("second"));
        // The size hint is 100×20 although the option rect is 200 wide.
        QCOMPARE(delegate.sizeHint(option, f.model.index(1)), QSize(100, 20));
    }

    // With an index of a model that is not a MassIndexModel, a release on a mark is still
    // consumed, while a release on the name is not.
    void delegateOnForeignModelChangesNothing() {
        QStandardItemModel other(1, 1);
        MassIndexItemDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 20);
        QMouseEvent event = mouseEvent(QEvent::MouseButtonRelease, QPoint(9, 10), Qt::LeftButton);
        QVERIFY(delegate.editorEvent(&event, &other, option, other.index(0, 0)));
        QMouseEvent onName =
            mouseEvent(QEvent::MouseButtonRelease, QPoint(120, 10), Qt::LeftButton);
        QVERIFY(!delegate.editorEvent(&onName, &other, option, other.index(0, 0)));
    }

    void paintsMarksColourAndName() {
        ModelFixture f;
        SphereItem* sphere = f.append(QStringLiteral("Ore body"));
        sphere->setColor(QColor(200, 30, 40));
        MassIndexItemDelegate delegate;
        // A white 200×20 image: any non-white pixel is ink drawn by the delegate.
        QImage image(200, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        // Black text on white makes the name's pixels differ from the background.
        option.palette.setColor(QPalette::Text, Qt::black);
        {
            // The painter ends at the closing brace, so painting is finished before any pixel is
            // read.
            QPainter painter(&image);
            delegate.paint(&painter, option, f.model.index(0));
        }
        const MassRowGeometry row(image.rect());
        // Centre and both corners must carry the exact colour, so the square is filled edge to
        // edge. The pixel just right of it, x 54, must stay white.
        QCOMPARE(image.pixelColor(row.colorSquare.center()), QColor(200, 30, 40));
        QCOMPARE(image.pixelColor(row.colorSquare.topLeft()), QColor(200, 30, 40));
        QCOMPARE(image.pixelColor(row.colorSquare.bottomRight()), QColor(200, 30, 40));
        QCOMPARE(image.pixelColor(row.colorSquare.right() + 1, 10), QColor(Qt::white));
        // True as soon as one pixel inside the area, edges included, is not white.
        auto inked = [&](const QRect& area) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (image.pixelColor(x, y) != QColor(Qt::white))
                        return true;
            return false;
        };
        QVERIFY2(inked(row.activeMark), "active mark image missing");
        QVERIFY2(inked(row.visibleMark), "visible mark image missing");
        QVERIFY2(inked(row.kindIcon), "kind icon missing");
        // The 800-wide name area is clipped to the image so the scan stays inside it.
        QVERIFY2(inked(row.nameArea.intersected(image.rect())), "name missing");
        // Nothing is drawn where the base delegate would put its own text.
        QVERIFY(!inked(QRect(0, 0, 1, 20)));
    }
};

// QTEST_MAIN gives the delegate and painting the application object they need.
QTEST_MAIN(TestMassIndexModel)
#include "tst_massindexmodel.moc"
