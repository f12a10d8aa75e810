// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The name a file is written under when the user chose `name` for a file of type `suffix`
// (".gravproj", ".txt", ".png"): the suffix is appended unless the name already ends with it,
// compared case-sensitively, so "model.GRAVPROJ" becomes "model.GRAVPROJ.gravproj".
QString withSuffix(const QString& name, const QString& suffix);
