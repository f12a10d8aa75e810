// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/model/magnetizationfields.h"

#include "core/model/massitem.h"
#include "gui/forms/magnetizationrows.h"
#include "gui/forms/numberfield.h"

#include <QDoubleSpinBox>

void fillMagnetizationFields(const MagnetizationRows& rows, const Magnetization& shown) {
    rows.susceptibility->setValue(shown.susceptibility);
    rows.remanentIntensity->setValue(shown.remanentIntensity);
    rows.remanentInclination->setValue(shown.remanentInclination);
    rows.remanentDeclination->setValue(shown.remanentDeclination);
    // Only forms with a volume-per-point row, such as the cloud editor's, show that value.
    if (rows.volumePerPoint)
        rows.volumePerPoint->setValue(shown.volumePerPoint);
}

Magnetization editedMagnetization(const MagnetizationRows& rows, const Magnetization& current) {
    // Starting from a copy keeps every member without a row, such as volume per point on other
    // forms, as it was.
    Magnetization m = current;
    m.susceptibility = editedOr(rows.susceptibility, current.susceptibility);
    m.remanentIntensity = editedOr(rows.remanentIntensity, current.remanentIntensity);
    m.remanentInclination = editedOr(rows.remanentInclination, current.remanentInclination);
    m.remanentDeclination = editedOr(rows.remanentDeclination, current.remanentDeclination);
    if (rows.volumePerPoint)
        m.volumePerPoint = editedOr(rows.volumePerPoint, current.volumePerPoint);
    return m;
}

void writeMagnetizationFields(const MagnetizationRows& rows, MassItem& item) {
    const Magnetization m = editedMagnetization(rows, item.getMagnetization());
    // Comparing first skips setMagnetization, and whatever it notifies, when the user changed no
    // magnetic field.
    if (m != item.getMagnetization())
        item.setMagnetization(m);
}
