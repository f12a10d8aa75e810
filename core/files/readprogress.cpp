// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/readprogress.h"

#include <QIODevice>

#include <atomic>
#include <mutex>
#include <utility>

namespace {
// About a millisecond of reading between two looks at the handler.
constexpr int linesPerReport = 8192;

std::atomic<int> readsUnderWay{0};

std::mutex handlerMutex;
ReadProgressHandler& handler() {
    static ReadProgressHandler current;
    return current;
}

ReadProgressHandler currentHandler() {
    const std::lock_guard<std::mutex> lock(handlerMutex);
    return handler();
}
} // namespace

bool fileReadUnderWay() {
    return readsUnderWay.load() > 0;
}

ReadProgressHandler setReadProgressHandler(ReadProgressHandler newHandler) {
    const std::lock_guard<std::mutex> lock(handlerMutex);
    return std::exchange(handler(), std::move(newHandler));
}

ReadProgress::ReadProgress(QString what, const QIODevice* device)
    : what(std::move(what)), device(device), countdown(linesPerReport) {
    ++readsUnderWay;
    // Sequential devices have no size to measure against.
    if (device && !device->isSequential())
        total = device->size();
}

ReadProgress::~ReadProgress() {
    --readsUnderWay;
    if (!reported)
        return;
    if (const ReadProgressHandler report = currentHandler())
        report(what, total, total);
}

bool ReadProgress::proceed() {
    if (--countdown > 0 || cancelled || total <= 0)
        return !cancelled;
    countdown = linesPerReport;
    const ReadProgressHandler report = currentHandler();
    if (!report)
        return true;
    reported = true;
    // The device runs ahead of the parser by the stream's buffer; it never passes the end.
    const qint64 done = std::min(device->pos(), total - 1);
    cancelled = !report(what, done, total);
    return !cancelled;
}
