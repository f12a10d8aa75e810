#include "core/support/version.h"

const char* tellurixVersion() {
    return TELLURIX_VERSION_TEXT;
}
