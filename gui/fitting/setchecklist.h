// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

class ObservationSet;
class QListWidget;

// Lists the sets a fit may draw on, one tickable row each and all ticked, since a fit over every
// measured station is what a user asks for first. Quiet: refilling is no change of the user's
// choice, so the list emits nothing.
void listSetsToFit(QListWidget* list, const std::vector<ObservationSet*>& sets);
