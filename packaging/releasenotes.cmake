# SPDX-License-Identifier: GPL-3.0-or-later

# Release notes for the AppStream metadata, taken from CHANGELOG.md so the software centre shows
# what the changelog says and nobody keeps two copies of it.
#
# Understood of the Markdown: "## [version] - YYYY-MM-DD" release headings, "### title"
# sub-headings, "- item" bullets (indented lines continue them) and plain paragraphs. Inline
# emphasis and code marks are dropped, since AppStream descriptions take no inline markup.

# Text of one changelog line as XML character data.
function(_tellurix_release_text input out)
    string(REPLACE "**" "" text "${input}")
    string(REPLACE "`" "" text "${text}")
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(STRIP "${text}" text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Reads `changelog` and sets, in the caller:
#   <prefix>_NEWEST_VERSION  version of the first release heading
#   <prefix>_NEWEST_DATE     its date (empty when the heading has none)
#   <prefix>_XML             <release> elements of every dated release, newest first
function(tellurix_read_changelog changelog prefix)
    file(READ "${changelog}" content)
    string(REPLACE "\r" "" content "${content}")
    # CMake lists split on ';' and group on brackets; keep both out of the way while splitting.
    string(REPLACE ";" "@SEMICOLON@" content "${content}")
    string(REPLACE "[" "@LBRACKET@" content "${content}")
    string(REPLACE "]" "@RBRACKET@" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")

    set(xml "")
    set(newestVersion "")
    set(newestDate "")
    set(inRelease FALSE)
    set(body "")
    set(item "")
    set(inList FALSE)
    # A sentinel heading closes the last release like any other.
    list(APPEND lines "## @END@")
    foreach(line IN LISTS lines)
        set(closesItem FALSE)
        if(line MATCHES "^## " OR line MATCHES "^### " OR line MATCHES "^- " OR line STREQUAL "")
            set(closesItem TRUE)
        elseif(NOT line MATCHES "^[ \t]" AND NOT item STREQUAL "")
            set(closesItem TRUE)
        endif()
        if(closesItem AND NOT item STREQUAL "")
            _tellurix_release_text("${item}" text)
            string(APPEND body "          <li>${text}</li>\n")
            set(item "")
        endif()
        if(inList AND (line MATCHES "^##" OR (NOT line MATCHES "^- " AND NOT line MATCHES "^[ \t]"
                                              AND NOT line STREQUAL "")))
            string(APPEND body "        </ul>\n")
            set(inList FALSE)
        endif()

        if(line MATCHES "^## ")
            if(inRelease)
                if(NOT body STREQUAL "")
                    set(body "      <description>\n${body}      </description>\n")
                endif()
                string(APPEND xml "    <release version=\"${releaseVersion}\" date=\"${releaseDate}\">\n${body}    </release>\n")
            endif()
            set(inRelease FALSE)
            set(body "")
            if(line MATCHES "^## @LBRACKET@([^@]+)@RBRACKET@( - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]))?")
                set(releaseVersion "${CMAKE_MATCH_1}")
                set(releaseDate "${CMAKE_MATCH_3}")
                if(newestVersion STREQUAL "")
                    set(newestVersion "${releaseVersion}")
                    set(newestDate "${releaseDate}")
                endif()
                # AppStream needs a date; an undated release stays in the changelog only.
                if(NOT releaseDate STREQUAL "")
                    set(inRelease TRUE)
                endif()
            endif()
        elseif(NOT inRelease)
        elseif(line MATCHES "^### (.*)")
            _tellurix_release_text("${CMAKE_MATCH_1}" text)
            string(APPEND body "        <p>${text}</p>\n")
        elseif(line MATCHES "^- (.*)")
            if(NOT inList)
                string(APPEND body "        <ul>\n")
                set(inList TRUE)
            endif()
            set(item "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^[ \t]+(.*)" AND NOT item STREQUAL "")
            string(APPEND item " ${CMAKE_MATCH_1}")
        elseif(NOT line STREQUAL "")
            _tellurix_release_text("${line}" text)
            string(APPEND body "        <p>${text}</p>\n")
        endif()
    endforeach()

    foreach(var xml newestVersion newestDate)
        string(REPLACE "@SEMICOLON@" ";" ${var} "${${var}}")
        string(REPLACE "@LBRACKET@" "[" ${var} "${${var}}")
        string(REPLACE "@RBRACKET@" "]" ${var} "${${var}}")
    endforeach()
    # The last release element ends without a newline, to sit in the template's own line.
    string(REGEX REPLACE "\n$" "" xml "${xml}")
    set(${prefix}_NEWEST_VERSION "${newestVersion}" PARENT_SCOPE)
    set(${prefix}_NEWEST_DATE "${newestDate}" PARENT_SCOPE)
    set(${prefix}_XML "${xml}" PARENT_SCOPE)
endfunction()
