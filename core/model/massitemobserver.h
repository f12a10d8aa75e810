// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class MassItem;

// What a mass item tells its owner after every mutation. The main window implements it;
// the batch tool and tests may pass their own or none at all.
class MassItemObserver {
public:
    virtual void massItemHasChanged(MassItem* item) = 0;
    virtual void massItemNameHasChanged(MassItem* item) = 0;

protected:
    ~MassItemObserver() = default;
};
