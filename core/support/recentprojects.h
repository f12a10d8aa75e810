// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

// The File > Open Recent list: most recent first, each project once, at most `limit`.
// Paths are compared after making them absolute and clean, so "a/../p.gravproj" and
// "p.gravproj" are one entry.
namespace RecentProjects {
constexpr int limit = 8;

QStringList withOpened(const QStringList& list, const QString& path);
QStringList without(const QStringList& list, const QString& path);

// The list kept in the user's settings (QSettings of the application).
QStringList load();
void store(const QStringList& list);
} // namespace RecentProjects
