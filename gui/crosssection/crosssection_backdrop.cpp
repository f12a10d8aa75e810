// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/support/console.h"
#include "gui/crosssection/backdropdialog.h"
#include "gui/crosssection/backdropitem.h"
#include "gui/crosssection/crosssection.h"
#include "gui/services/windowservices.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Opens the backdrop dialog and applies its answer to the section's backdrop. The picture offered
// as new spans the section's whole x range, from xmin to xmax, and the elevations between the top
// margin and the bottom margin. The bottom is kept at least one pixel below the top, so the span
// is never empty. The dialog starts from the current backdrop and the project file's folder, which
// is empty without services or a saved project. On acceptance, the optional result goes to
// backdrop->change with a text naming the action, and a chosen picture that failed to load is
// reported on the console.
void CrossSection::openBackdropDialog() {
    // A new picture first fills the part of the section in view, to be placed from there.
    const SectionGeometry g = sectionGeometry();
    const double bottomPixel = std::max(g.topMargin + 1.0, double(scene->height() - bottomMargin));
    const double zTop = g.pixelToSection(0, g.topMargin).y();
    const double zBottom = g.pixelToSection(0, bottomPixel).y();
    const Backdrop fresh = backdropFilling(QString(), g, g.xmin, g.xmax, zBottom, zTop);
    const QString project = services ? services->getCurrentProjectFile() : QString();
    const QString folder = project.isEmpty() ? QString() : QFileInfo(project).absolutePath();
    BackdropDialog dialog(this, backdrop->backdrop(), fresh, folder);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<Backdrop> chosen = dialog.result();
    backdrop->change(chosen, chosen ? QStringLiteral("Set the section's backdrop picture")
                                    : QStringLiteral("Remove the section's backdrop picture"));
    if (chosen && !backdrop->hasPicture())
        logToConsole(backdrop->loadProblem());
}
