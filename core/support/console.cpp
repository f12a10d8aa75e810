// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/support/console.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {
// A function-local static is built on first use, whatever order other files' statics start in;
// every use of it goes through sinkMutex.
ConsoleSink& sink() {
    static ConsoleSink instance;
    return instance;
}
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
// Read and written without the mutex; being atomic, a change made on one thread is seen by readers
// on others.
std::atomic<bool> echoesWanted{true};
} // namespace

void sendToConsole(const QString& text, ConsoleLine kind) {
    // Kernels may report from worker threads during a parallel evaluation.
    std::lock_guard<std::mutex> lock(sinkMutex());
    // An empty sink drops the line. The lock is held during the call, so a receiver must not send
    // to the console itself.
    if (sink())
        sink()(text, kind);
}

void logToConsole(const QString& text) {
    sendToConsole(text, ConsoleLine::message);
}

void echoToConsole(const QString& text) {
    sendToConsole(text, ConsoleLine::echo);
}

void progressToConsole(const QString& text) {
    sendToConsole(text, ConsoleLine::progress);
}

ConsoleSink setConsoleSink(ConsoleSink newSink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    // Swaps under the lock that sendToConsole holds, so no line reaches a sink after it has been
    // replaced; the old sink is returned for restoring.
    return std::exchange(sink(), std::move(newSink));
}

void setConsoleEchoesWanted(bool wanted) {
    echoesWanted = wanted;
}

bool consoleEchoesWanted() {
    return echoesWanted;
}
