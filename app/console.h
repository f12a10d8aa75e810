#pragma once

#include <QString>

#include <functional>

// The console log every part reports through. The GUI routes it to the "Log" dock;
// tools route it to standard error. Without a sink the text is dropped.
void logToConsole(const QString& text);

using ConsoleSink = std::function<void(const QString&)>;

// Installs the receiver of logToConsole; returns the previous one so callers can restore it.
ConsoleSink setConsoleSink(ConsoleSink sink);
