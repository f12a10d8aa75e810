# SPDX-License-Identifier: GPL-3.0-or-later

# A version bump without a dated changelog entry would ship a release with no notes in the
# software centre: the newest heading of the changelog must name the version of the build.
include(${CMAKE_CURRENT_LIST_DIR}/releasenotes.cmake)
tellurix_read_changelog(${CHANGELOG} LOG)
if(NOT LOG_NEWEST_VERSION STREQUAL VERSION)
    message(FATAL_ERROR "CHANGELOG.md begins with release '${LOG_NEWEST_VERSION}', "
                        "the build is version ${VERSION}")
endif()
if(LOG_NEWEST_DATE STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md gives release ${VERSION} no date (## [${VERSION}] - YYYY-MM-DD)")
endif()
if(NOT LOG_XML MATCHES "<release version=\"${VERSION}\" date=\"${LOG_NEWEST_DATE}\">\n      <description>\n.*<li>")
    message(FATAL_ERROR "CHANGELOG.md lists no changes under release ${VERSION}")
endif()
message(STATUS "CHANGELOG.md: ${VERSION} of ${LOG_NEWEST_DATE}")
