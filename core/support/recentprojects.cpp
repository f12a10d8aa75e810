// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/support/recentprojects.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kKey = QStringLiteral("recentProjects");

// Makes the path absolute against the current directory and removes "." and ".." parts, so
// different spellings of one file compare equal.
QString normalized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

// Drops empty entries and every entry that normalizes to path; the kept entries stay in their
// stored spelling.
QStringList RecentProjects::without(const QStringList& list, const QString& path) {
    const QString key = normalized(path);
    QStringList result;
    for (const QString& entry : list)
        if (!entry.isEmpty() && normalized(entry) != key)
            result << entry;
    return result;
}

QStringList RecentProjects::withOpened(const QStringList& list, const QString& path) {
    // An empty path only trims the list to limit, leaving its entries alone.
    if (path.isEmpty())
        return list.mid(0, limit);
    QStringList result = without(list, path);
    // The newest entry is stored in normalized, absolute form.
    result.prepend(normalized(path));
    return result.mid(0, limit);
}

QStringList RecentProjects::load() {
    // Trimmed on load too, so a longer stored list still yields at most limit entries.
    return QSettings().value(kKey).toStringList().mid(0, limit);
}

void RecentProjects::store(const QStringList& list) {
    QSettings().setValue(kKey, list);
}
