// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The processes of one run. Started by mpirun (Open MPI, or any launcher that sets the PMI
// variables), the tool runs as several ranks that each compute a share of every set's
// stations; rank 0 gathers the sums and writes everything. A process started any other way
// is a lone rank and never touches MPI.
//
// Starting MPI takes a good part of a second of mostly waiting (the launcher's handshake and
// fabric probes), while a rank's own work does not need MPI until it exchanges results. When
// the launcher names the rank and the number of ranks, MPI therefore starts on a thread of its
// own that then makes every MPI call of the process; the rank reads and computes meanwhile, and
// only the first exchange waits for the start.
class BatchRanks {
public:
    BatchRanks();
    ~BatchRanks();
    BatchRanks(const BatchRanks&) = delete;
    BatchRanks& operator=(const BatchRanks&) = delete;

    // Whether a launcher started this process as one of several (before MPI is started).
    static bool launchedByMpirun();
    // Whether this build can take part in such a run at all.
    static bool available();

    int rank() const { return rankIndex; }
    int size() const { return rankCount; }
    bool root() const { return rankIndex == 0; }
    bool lone() const { return rankCount == 1; }

    // This rank's contiguous share [begin, end) of n stations; the shares cover them in rank
    // order.
    std::pair<std::size_t, std::size_t> share(std::size_t n) const;
    // Every rank's share of n values, joined in rank order, on rank 0; empty on the others.
    std::vector<double> gatherShares(const std::vector<double>& mine, std::size_t n) const;
    // The largest status of all ranks, on every rank.
    int worstStatus(int status) const;
    // Every rank's text on rank 0, in rank order; empty on the others.
    std::vector<std::string> gatherTexts(const std::string& mine) const;
    // Lets MPI end in the background after the last exchange; no exchange may follow. Ending
    // takes the launcher's handshake, which overlaps what the rank still does on its own; the
    // destructor waits for it.
    void finish() const;

    class Channel;

private:
    // Runs `call` where MPI may be called and returns when it is done.
    void onMpiThread(const std::function<void()>& call) const;

    int rankIndex = 0;
    int rankCount = 1;
    std::unique_ptr<Channel> channel;
};
