// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/support/failurereport.h"

#include <utility>

namespace {
// Reads and writes that report run on the thread of the user's action.
thread_local FailureCollector* innermost = nullptr;
} // namespace

FailureCollector::FailureCollector() : outer(innermost) {
    innermost = this;
}

FailureCollector::~FailureCollector() {
    innermost = outer;
}

void FailureCollector::add(Failure failure) {
    list.push_back(std::move(failure));
}

int FailureCollector::skippedLines() const {
    int total = 0;
    for (const Failure& failure : list)
        total += failure.skippedLines;
    return total;
}

void reportFailure(const QString& what, int skippedLines) {
    if (innermost)
        innermost->add({what, skippedLines});
}
