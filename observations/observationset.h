#pragma once

#include "model/point3d.h"

#include <QObject>
#include <QString>

#include <vector>

class MainWindow;
class MassItem;
class ObservationSetTable;
class QListWidgetItem;
class QWidget;

// A named list of gravity stations with their empirical values and the cache of every mass
// item's effect at every station (one row per station, one column per item in list order).
class ObservationSet : public QObject {
public:
    // Interactive: asks for the path type and the file units, then reads the file.
    ObservationSet(const QString& path, MainWindow* mainWindow);
    // From a project line: reads the file at once in the given units.
    ObservationSet(const QString& source, int gravityUnit, int distanceUnit,
                   MainWindow* mainWindow);
    ~ObservationSet() override;

    QString getName() const { return name; }
    void setName(const QString& newName);
    QString getSource() const { return source; }
    std::vector<Point3D> getPoints() const { return points; }
    std::vector<double> getEmpiricalData() const { return empiricalData; }
    int getNumberOfPoints() const { return static_cast<int>(points.size()); }
    bool isInitialized() const { return initialized; }
    bool isLoaded() const { return loaded; }
    int getFileGravityUnit() const { return fileGravityUnit; }
    int getFileDistanceUnit() const { return fileDistanceUnit; }
    double getAzimuth() const;

    void setListItem(QListWidgetItem* item) { listItem = item; }
    QListWidgetItem* getListItem() const { return listItem; }
    void setTable(ObservationSetTable* newTable, QWidget* window);
    ObservationSetTable* getTable() const { return table; }
    void closeTable();
    void updateTable();

    void addMassItemGravityEffect(int index);
    void removeMassItemGravityEffect(int index);
    void updateMassItemGravityEffect(int index);
    void calculateGravityEffects();
    double getSumGravityEffect(int index) const;
    double getModeledGravity(int index) const;
    // getSumGravityEffect for every station at once (0 for a station without a cache row),
    // without a log line per station; for offsets and tables.
    std::vector<double> getSumGravityEffects() const;

    // False when the user cancelled the read; the set is then left as it was.
    bool readFile(const QString& path);
    void loadFile(const QString& path, int gravityUnit, int distanceUnit);

    // Read-only views for hot loops (cross sections, offset); same data as the copies above.
    const std::vector<Point3D>& pointList() const { return points; }
    const std::vector<double>& empiricalList() const { return empiricalData; }
    const std::vector<std::vector<double>>& effectCache() const { return gravityEffects; }

private:
    const std::vector<MassItem*>& massItems() const;
    static double sumOfActive(const std::vector<double>& row, const std::vector<MassItem*>& items);

    MainWindow* mainWindow;
    ObservationSetTable* table = nullptr;
    QWidget* tableWindow = nullptr;
    QString name;
    QString source;
    QListWidgetItem* listItem = nullptr;
    bool initialized = false;
    bool loaded = true;
    std::vector<Point3D> points;
    std::vector<double> empiricalData;
    std::vector<std::vector<double>> gravityEffects;
    int fileDistanceUnit = 0;
    int fileGravityUnit = 0;
};
