// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class FormGrid;
class QDoubleSpinBox;
class QLabel;

// The magnetic properties every body editor shows beside the density: the susceptibility (SI),
// the remanent magnetisation's intensity (A/m), inclination and declination (degrees) and, for
// a point cloud, the volume each point stands for (m³).
class MagnetizationRows {
public:
    QLabel* susceptibilityLabel = nullptr;
    QDoubleSpinBox* susceptibility = nullptr;
    QLabel* susceptibilityu = nullptr;
    QLabel* remanentIntensityLabel = nullptr;
    QDoubleSpinBox* remanentIntensity = nullptr;
    QLabel* remanentIntensityu = nullptr;
    QLabel* remanentInclinationLabel = nullptr;
    QDoubleSpinBox* remanentInclination = nullptr;
    QLabel* remanentInclinationu = nullptr;
    QLabel* remanentDeclinationLabel = nullptr;
    QDoubleSpinBox* remanentDeclination = nullptr;
    QLabel* remanentDeclinationu = nullptr;
    // Clouds only.
    QLabel* volumePerPointLabel = nullptr;
    QDoubleSpinBox* volumePerPoint = nullptr;
    QLabel* volumePerPointu = nullptr;

protected:
    // Rows from `firstRow` on, in the grid's own columns (a FormGrid placed beside the others).
    void setupMagnetizationRows(const FormGrid& grid, int firstRow, bool withVolume = false);
};
