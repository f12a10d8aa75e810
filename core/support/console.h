// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

// The console log every part reports through. The GUI routes it to the "Log" dock;
// tools route it to standard error. Without a sink the text is dropped.
//
// A line is a message of the program (an error, a warning, a note), an echo of a line of the
// user's own file, or a note of progress ("Reading ..."). Receivers may thin out echoes (a huge
// file echoes a million lines) and leave out progress, but a message is never dropped.
enum class ConsoleLine { message, echo, progress };

void logToConsole(const QString& text);
void echoToConsole(const QString& text);
void progressToConsole(const QString& text);
// Either of the two, for readers that hand both kinds to one callable.
void sendToConsole(const QString& text, ConsoleLine kind);

// A receiver of console lines. Built from a callable taking the text and the kind of line, or
// from one taking only the text, which then receives both kinds alike.
class ConsoleSink {
public:
    using Receiver = std::function<void(const QString&, ConsoleLine)>;

    ConsoleSink() = default;
    ConsoleSink(std::nullptr_t) {}
    template <typename F,
              std::enable_if_t<std::is_invocable_v<F&, const QString&, ConsoleLine>, int> = 0>
    ConsoleSink(F receiver) : receiver(std::move(receiver)) {}
    template <typename F, std::enable_if_t<!std::is_invocable_v<F&, const QString&, ConsoleLine> &&
                                               std::is_invocable_v<F&, const QString&>,
                                           int> = 0>
    ConsoleSink(F receiver) {
        // An empty one-argument std::function stays an empty sink, not a wrapper that throws.
        if constexpr (std::is_same_v<F, std::function<void(const QString&)>>)
            if (!receiver)
                return;
        this->receiver = [receiver = std::move(receiver)](const QString& text,
                                                          ConsoleLine) mutable { receiver(text); };
    }

    explicit operator bool() const { return static_cast<bool>(receiver); }
    // An empty sink swallows the line: it may have been wrapped into another std::function,
    // whose own emptiness test no longer sees this one's.
    void operator()(const QString& text, ConsoleLine kind = ConsoleLine::message) const {
        if (receiver)
            receiver(text, kind);
    }

private:
    Receiver receiver;
};

// Installs the receiver of logToConsole; returns the previous one so callers can restore it.
ConsoleSink setConsoleSink(ConsoleSink sink);

// Whether the receiver shows echoes at all (it does unless told otherwise). Readers of huge
// files then skip building echo lines nobody reads.
void setConsoleEchoesWanted(bool wanted);
bool consoleEchoesWanted();
