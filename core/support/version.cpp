// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/support/version.h"

// The text comes from the build-time define TELLURIX_VERSION_TEXT.
const char* tellurixVersion() {
    return TELLURIX_VERSION_TEXT;
}
