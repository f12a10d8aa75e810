// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <vector>

// A problem of a read or a write that the user must hear about, not only the log: what went
// wrong, and how many lines of the file were lost to it.
struct Failure {
    QString what;
    int skippedLines = 0;
};

// Gathers the failures reported while it lives, so that one user action (opening a project
// with a dozen station files) ends with one account of everything that went wrong. Collectors
// nest; the innermost one gathers. Widget-free: the GUI shows what it gathered.
class FailureCollector {
public:
    FailureCollector();
    ~FailureCollector();
    FailureCollector(const FailureCollector&) = delete;
    FailureCollector& operator=(const FailureCollector&) = delete;

    void add(Failure failure);
    const std::vector<Failure>& failures() const { return list; }
    bool empty() const { return list.empty(); }
    int skippedLines() const;

private:
    FailureCollector* outer;
    std::vector<Failure> list;
};

// Hands the failure to the innermost collector; without one, the log already told it all.
void reportFailure(const QString& what, int skippedLines = 0);
