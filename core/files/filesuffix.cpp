// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/filesuffix.h"

// Only the end is checked: "a.txt.bak" with ".txt" becomes "a.txt.bak.txt".
QString withSuffix(const QString& name, const QString& suffix) {
    return name.endsWith(suffix, Qt::CaseSensitive) ? name : name + suffix;
}
