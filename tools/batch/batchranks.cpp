// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/batch/batchranks.h"

#include <cstdlib>

#ifdef TELLURIX_WITH_MPI
#include <mpi.h>
#endif

namespace {
// Launchers that start a process as one rank of many leave these behind (Open MPI, PMIx,
// Hydra/PMI).
bool rankVariableSet() {
    for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"})
        if (std::getenv(name))
            return true;
    return false;
}
} // namespace

bool BatchRanks::launchedByMpirun() {
    return rankVariableSet();
}

bool BatchRanks::available() {
#ifdef TELLURIX_WITH_MPI
    return true;
#else
    return false;
#endif
}

BatchRanks::BatchRanks([[maybe_unused]] int& argc, [[maybe_unused]] char**& argv) {
#ifdef TELLURIX_WITH_MPI
    if (!launchedByMpirun())
        return;
    MPI_Init(&argc, &argv);
    started = true;
    MPI_Comm_rank(MPI_COMM_WORLD, &rankIndex);
    MPI_Comm_size(MPI_COMM_WORLD, &rankCount);
#endif
}

BatchRanks::~BatchRanks() {
#ifdef TELLURIX_WITH_MPI
    if (started)
        MPI_Finalize();
#endif
}

std::pair<std::size_t, std::size_t> BatchRanks::share(std::size_t n) const {
    const auto ranks = static_cast<std::size_t>(rankCount);
    const auto me = static_cast<std::size_t>(rankIndex);
    return {n * me / ranks, n * (me + 1) / ranks};
}

std::vector<double> BatchRanks::gatherShares(const std::vector<double>& mine,
                                             [[maybe_unused]] std::size_t n) const {
    if (lone())
        return mine;
#ifdef TELLURIX_WITH_MPI
    std::vector<int> counts, offsets;
    std::vector<double> all;
    if (root()) {
        all.resize(n);
        for (int r = 0; r < rankCount; ++r) {
            const std::size_t begin = n * static_cast<std::size_t>(r) / rankCount;
            const std::size_t end = n * static_cast<std::size_t>(r + 1) / rankCount;
            offsets.push_back(static_cast<int>(begin));
            counts.push_back(static_cast<int>(end - begin));
        }
    }
    MPI_Gatherv(mine.data(), static_cast<int>(mine.size()), MPI_DOUBLE, all.data(), counts.data(),
                offsets.data(), MPI_DOUBLE, 0, MPI_COMM_WORLD);
    return all;
#else
    return mine;
#endif
}

int BatchRanks::worstStatus(int status) const {
    int worst = status;
#ifdef TELLURIX_WITH_MPI
    if (started)
        MPI_Allreduce(&status, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
#endif
    return worst;
}

std::vector<std::string> BatchRanks::gatherTexts(const std::string& mine) const {
    if (lone())
        return {mine};
#ifdef TELLURIX_WITH_MPI
    const int length = static_cast<int>(mine.size());
    std::vector<int> lengths(root() ? rankCount : 0), offsets(root() ? rankCount : 0);
    MPI_Gather(&length, 1, MPI_INT, lengths.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
    std::string joined;
    if (root()) {
        int total = 0;
        for (int r = 0; r < rankCount; ++r) {
            offsets[r] = total;
            total += lengths[r];
        }
        joined.resize(static_cast<std::size_t>(total));
    }
    MPI_Gatherv(mine.data(), length, MPI_CHAR, joined.data(), lengths.data(), offsets.data(),
                MPI_CHAR, 0, MPI_COMM_WORLD);
    std::vector<std::string> texts;
    if (root())
        for (int r = 0; r < rankCount; ++r)
            texts.push_back(joined.substr(static_cast<std::size_t>(offsets[r]),
                                          static_cast<std::size_t>(lengths[r])));
    return texts;
#else
    return {mine};
#endif
}
