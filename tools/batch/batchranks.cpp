// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/batch/batchranks.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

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

std::optional<int> countVariable(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*end || errno || value < 0 || value > 1 << 30)
        return std::nullopt;
    return static_cast<int>(value);
}

// The rank and the number of ranks as the launcher tells them before MPI starts, when it does.
std::optional<std::pair<int, int>> rankFromLauncher() {
    for (const auto& [rankName, sizeName] :
         {std::pair{"OMPI_COMM_WORLD_RANK", "OMPI_COMM_WORLD_SIZE"},
          std::pair{"PMI_RANK", "PMI_SIZE"}}) {
        const std::optional<int> rank = countVariable(rankName);
        const std::optional<int> size = countVariable(sizeName);
        if (rank && size && *rank < *size)
            return std::pair{*rank, *size};
    }
    return std::nullopt;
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

#ifdef TELLURIX_WITH_MPI
// The thread that starts MPI, makes every MPI call and ends MPI: MPI wants its start and end on
// one thread, and with every call made there the process needs no more than
// MPI_THREAD_FUNNELED, which every MPI library provides.
class BatchRanks::Channel {
public:
    explicit Channel(std::optional<std::pair<int, int>> expected)
        : expected(expected), thread([this] { serve(); }) {}
    ~Channel() {
        finish();
        thread.join();
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Rank and size as MPI counts them; waits for MPI to start.
    std::pair<int, int> started() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return ready; });
        return {mpiRank, mpiSize};
    }

    void finish() {
        {
            std::lock_guard lock(mutex);
            finishing = true;
        }
        changed.notify_all();
    }

    void run(const std::function<void()>& call) {
        std::unique_lock lock(mutex);
        job = &call;
        failure = nullptr;
        changed.notify_all();
        changed.wait(lock, [this] { return !job; });
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    void serve() {
        int provided = 0;
        MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided);
        int rank = 0, size = 1;
        MPI_Comm_rank(MPI_COMM_WORLD, &rank);
        MPI_Comm_size(MPI_COMM_WORLD, &size);
        // The process has been working as the launcher's rank already: a launcher that says
        // otherwise than MPI would have two processes compute the same share.
        if (expected && *expected != std::pair{rank, size}) {
            std::fprintf(stderr,
                         "tellurix-batch: the launcher named this process rank %d of %d, MPI "
                         "counts it as %d of %d\n",
                         expected->first, expected->second, rank, size);
            MPI_Abort(MPI_COMM_WORLD, 1);
        }
        std::unique_lock lock(mutex);
        mpiRank = rank;
        mpiSize = size;
        ready = true;
        changed.notify_all();
        for (;;) {
            changed.wait(lock, [this] { return job || finishing; });
            if (!job)
                break;
            try {
                (*job)();
            } catch (...) {
                failure = std::current_exception();
            }
            job = nullptr;
            changed.notify_all();
        }
        lock.unlock();
        MPI_Finalize();
    }

    const std::optional<std::pair<int, int>> expected;
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;
    bool finishing = false;
    int mpiRank = 0;
    int mpiSize = 1;
    const std::function<void()>* job = nullptr;
    std::exception_ptr failure;
    // Last: it starts serving once everything above is in place.
    std::thread thread;
};

namespace {
// A rank done before the others waits without spinning: where ranks share cores with each
// other or with other work, a spinning wait takes the core a late rank needs. The pause stays
// short against any run worth splitting.
void waitFor(MPI_Request& request) {
    constexpr auto longestPause = std::chrono::microseconds(500);
    auto pause = std::chrono::microseconds(5);
    for (;;) {
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done)
            return;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, longestPause);
    }
}
} // namespace
#else
class BatchRanks::Channel {};
#endif

BatchRanks::BatchRanks() {
#ifdef TELLURIX_WITH_MPI
    if (!launchedByMpirun())
        return;
    const std::optional<std::pair<int, int>> told = rankFromLauncher();
    channel = std::make_unique<Channel>(told);
    std::tie(rankIndex, rankCount) = told ? *told : channel->started();
#endif
}

BatchRanks::~BatchRanks() = default;

void BatchRanks::onMpiThread([[maybe_unused]] const std::function<void()>& call) const {
#ifdef TELLURIX_WITH_MPI
    if (channel)
        channel->run(call);
#endif
}

void BatchRanks::finish() const {
#ifdef TELLURIX_WITH_MPI
    if (channel)
        channel->finish();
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
    std::vector<double> all;
#ifdef TELLURIX_WITH_MPI
    std::vector<int> counts, offsets;
    if (root()) {
        all.resize(n);
        for (int r = 0; r < rankCount; ++r) {
            const std::size_t begin = n * static_cast<std::size_t>(r) / rankCount;
            const std::size_t end = n * static_cast<std::size_t>(r + 1) / rankCount;
            offsets.push_back(static_cast<int>(begin));
            counts.push_back(static_cast<int>(end - begin));
        }
    }
    onMpiThread([&] {
        MPI_Request request;
        MPI_Igatherv(mine.data(), static_cast<int>(mine.size()), MPI_DOUBLE, all.data(),
                     counts.data(), offsets.data(), MPI_DOUBLE, 0, MPI_COMM_WORLD, &request);
        waitFor(request);
    });
#endif
    return all;
}

int BatchRanks::worstStatus(int status) const {
    int worst = status;
#ifdef TELLURIX_WITH_MPI
    onMpiThread([&] {
        MPI_Request request;
        MPI_Iallreduce(&status, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD, &request);
        waitFor(request);
    });
#endif
    return worst;
}

std::vector<std::string> BatchRanks::gatherTexts(const std::string& mine) const {
    if (lone())
        return {mine};
    std::vector<std::string> texts;
#ifdef TELLURIX_WITH_MPI
    const int length = static_cast<int>(mine.size());
    std::vector<int> lengths(root() ? rankCount : 0), offsets(root() ? rankCount : 0);
    std::string joined;
    onMpiThread([&] {
        MPI_Request request;
        MPI_Igather(&length, 1, MPI_INT, lengths.data(), 1, MPI_INT, 0, MPI_COMM_WORLD, &request);
        waitFor(request);
        if (root()) {
            int total = 0;
            for (int r = 0; r < rankCount; ++r) {
                offsets[r] = total;
                total += lengths[r];
            }
            joined.resize(static_cast<std::size_t>(total));
        }
        MPI_Igatherv(mine.data(), length, MPI_CHAR, joined.data(), lengths.data(), offsets.data(),
                     MPI_CHAR, 0, MPI_COMM_WORLD, &request);
        waitFor(request);
    });
    if (root())
        for (int r = 0; r < rankCount; ++r)
            texts.push_back(joined.substr(static_cast<std::size_t>(offsets[r]),
                                          static_cast<std::size_t>(lengths[r])));
#endif
    return texts;
}
