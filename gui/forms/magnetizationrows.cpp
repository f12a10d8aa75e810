// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/magnetizationrows.h"

#include "gui/forms/formgrid.h"

#include <QDoubleSpinBox>
#include <QLabel>

#include <limits>

// The rows run down from firstRow: susceptibility, remanent intensity, inclination, declination
// and, only with withVolume, the volume per point. The captions and units are reset after
// numberRow, which writes Latin-1 captions and the placeholder unit text.
void MagnetizationRows::setupMagnetizationRows(const FormGrid& grid, int firstRow,
                                               bool withVolume) {
    // The lowest finite double is used as a minimum so that susceptibility and declination accept
    // any sign.
    constexpr double anything = -std::numeric_limits<double>::max();
    // After the four rows, `row` equals firstRow + 4, which is where the volume row goes.
    int row = firstRow;
    grid.numberRow(row++, susceptibilityLabel, "susceptibilitylabel", "susceptibility",
                   susceptibility, "susceptibility", susceptibilityu, "susceptibilityu", anything);
    // A remanent intensity cannot be negative, so the minimum is 0.
    grid.numberRow(row++, remanentIntensityLabel, "remanentintensitylabel", "remanence Mr",
                   remanentIntensity, "remanentintensity", remanentIntensityu, "remanentintensityu",
                   0.0);
    grid.numberRow(row++, remanentInclinationLabel, "remanentinclinationlabel", "inclination Ir",
                   remanentInclination, "remanentinclination", remanentInclinationu,
                   "remanentinclinationu", -90.0);
    // numberRow sets only the minimum, so the upper bound of the inclination is added here, giving
    // -90 to 90.
    remanentInclination->setMaximum(90.0);
    grid.numberRow(row++, remanentDeclinationLabel, "remanentdeclinationlabel", "declination Dr",
                   remanentDeclination, "remanentdeclination", remanentDeclinationu,
                   "remanentdeclinationu", anything);
    // The captions name the symbols the guide uses; Greek needs more than the Latin-1 of a
    // caption made from plain text.
    susceptibilityLabel->setText(QStringLiteral("susceptibility \u03c7"));
    // These replace the placeholder unit text that numberRow puts in.
    susceptibilityu->setText(QStringLiteral("SI"));
    remanentIntensityu->setText(QStringLiteral("A/m"));
    remanentInclinationu->setText(QStringLiteral("\u00b0 down"));
    remanentDeclinationu->setText(QStringLiteral("\u00b0 from north"));
    // A little room between the unit column of the other rows and these captions.
    for (QLabel* caption : {susceptibilityLabel, remanentIntensityLabel, remanentInclinationLabel,
                            remanentDeclinationLabel})
        caption->setContentsMargins(12, 0, 0, 0);
    // Without the volume row, the form ends after the declination.
    if (!withVolume)
        return;
    // The volume per point cannot be negative. It is placed at firstRow + 4, for example row 5
    // when firstRow is 1.
    grid.numberRow(row, volumePerPointLabel, "volumeperpointlabel", "volume per point",
                   volumePerPoint, "volumeperpoint", volumePerPointu, "volumeperpointu", 0.0);
    // It gets the same 12-pixel indent as the captions above.
    volumePerPointLabel->setContentsMargins(12, 0, 0, 0);
    volumePerPointu->setText(QStringLiteral("m\u00b3"));
}
