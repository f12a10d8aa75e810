# SPDX-License-Identifier: GPL-3.0-or-later

# The release notes read from a changelog fixture that holds what tends to break a line-based
# reader: continued bullet lines, list separators and brackets, XML's own characters, inline
# Markdown, an undated release and a paragraph right after a list.
include(${CMAKE_CURRENT_LIST_DIR}/releasenotes.cmake)
tellurix_read_changelog(${CMAKE_CURRENT_LIST_DIR}/testdata/changelog.md LOG)

set(expected [=[    <release version="2.1.0" date="2027-03-04">
      <description>
        <p>A paragraph with bold, code &amp; &lt;angles&gt;; and a [link].</p>
        <p>Fixes</p>
        <ul>
          <li>One item that continues on the next line.</li>
          <li>Two; with a semicolon and [brackets]</li>
        </ul>
        <p>Not indented: a paragraph after the list.</p>
      </description>
    </release>
    <release version="2.0.0" date="2027-01-02">
      <description>
        <ul>
          <li>Only item</li>
        </ul>
      </description>
    </release>]=])

set(failed FALSE)
foreach(check "NEWEST_VERSION|2.1.0" "NEWEST_DATE|2027-03-04" "XML|${expected}")
    string(FIND "${check}" "|" bar)
    string(SUBSTRING "${check}" 0 ${bar} name)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${check}" ${start} -1 want)
    if(NOT LOG_${name} STREQUAL want)
        message(SEND_ERROR "${name}:\n--- got\n${LOG_${name}}\n--- expected\n${want}")
        set(failed TRUE)
    endif()
endforeach()
if(NOT failed)
    message(STATUS "release notes read as expected")
endif()
