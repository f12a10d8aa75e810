// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The release number from the build's project() version: what --version, the About box, the
// package and the desktop metadata all show.
const char* tellurixVersion();
