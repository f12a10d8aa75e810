// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class CrossSection;
class LiveDensityFit;
class MassItem;
class ProjectDocument;
class QWidget;

// What the views, dialogs and editors of a project ask of the window that lays them out,
// beside the document they show: the main window gives it, a test may give a stand-in. The
// document itself is the view's own business; this stays narrow on purpose.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // The project the window shows.
    virtual ProjectDocument* document() = 0;
    // The window as the parent of dialogs and notices.
    virtual QWidget* windowWidget() = 0;
    // The project file as last read or written; empty for a new project.
    virtual QString getCurrentProjectFile() const = 0;
    // setSaved(false): a change the history does not hold (a view's setting that the project
    // file keeps). Ignored while views only follow the document (QuietViews).
    virtual void setSaved(bool saved) = 0;
    // Where the handle of a drag in a section drawing is; empty when no drag runs.
    virtual void showDragPosition(const QString& text) = 0;
    // A cross section is going away: the window stops laying it out and saving it.
    virtual void removeCrossSection(CrossSection* section) = 0;
    // A closed section that the history keeps for an undo: out of the window's layout and
    // list, yet not deleted; attach lays it out again where it was.
    virtual void detachCrossSection(CrossSection* section) = 0;
    virtual void attachCrossSection(CrossSection* section) = 0;
    // The density fit kept in force after every change of a body; `owner` may only clear its
    // own registration.
    virtual void setLiveDensityFit(LiveDensityFit* fit, const LiveDensityFit* owner) = 0;
    // The body picked in the Mass Index or in a section drawing, which Delete, Ctrl+D and F2
    // act on; nullptr when none is. A stand-in window simply keeps it.
    virtual MassItem* selectedBody() const { return picked; }
    // nullptr clears the selection.
    virtual void selectBody(MassItem* item) { picked = item; }

    // Views following the document (a redraw after an edit, an undo) hold one of these
    // meanwhile, so that they mark nothing as changed.
    class QuietViews {
    public:
        explicit QuietViews(WindowServices* services) : services(services) {
            if (services)
                ++services->quietViews;
        }
        ~QuietViews() {
            if (services)
                --services->quietViews;
        }
        QuietViews(const QuietViews&) = delete;
        QuietViews& operator=(const QuietViews&) = delete;

    private:
        WindowServices* services;
    };

protected:
    bool viewsQuiet() const { return quietViews > 0; }

private:
    int quietViews = 0;
    MassItem* picked = nullptr;
};
