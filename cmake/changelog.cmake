# CHANGELOG.md is where each version's changes are written; the Debian
# package's changelog and the AppStream release list are made from it, and
# its newest version must be the project's. Each version is a heading
# "## X.Y.Z (YYYY-MM-DD)" and its changes the "- " items below it, their
# lines continued with two spaces.
set(CLOCKR_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CLOCKR_CHANGELOG})
file(READ ${CLOCKR_CHANGELOG} changelog)
# A semicolon would split a line where CMake makes a list of them: it waits
# aside as a character no text holds.
string(ASCII 1 aside)
string(REPLACE ";" "${aside}" changelog "${changelog}")
string(REPLACE "\n" ";" changelog_lines "${changelog}")

set(CLOCKR_DEBIAN_CHANGELOG "")
set(CLOCKR_APPSTREAM_RELEASES "")
set(newest "")
set(entry "")
macro(clockr_end_entry)
  if(version)
    execute_process(COMMAND date -u -R -d "${date} 12:00:00" OUTPUT_VARIABLE when
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND CLOCKR_DEBIAN_CHANGELOG
           "korvo-clockr (${version}) unstable${aside} urgency=medium\n\n${entry}\n -- ${CLOCKR_CONTACT}  ${when}\n\n")
    string(APPEND CLOCKR_APPSTREAM_RELEASES "    <release version=\"${version}\" date=\"${date}\"/>\n")
  endif()
  set(entry "")
endmacro()
set(version "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    clockr_end_entry()
    set(version ${CMAKE_MATCH_1})
    set(date ${CMAKE_MATCH_2})
    if(NOT newest)
      set(newest ${version})
    endif()
  elseif(version AND line MATCHES "^- (.*)$")
    string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
  elseif(version AND line MATCHES "^  (.*)$")
    string(APPEND entry "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
clockr_end_entry()
string(REPLACE "`" "" CLOCKR_DEBIAN_CHANGELOG "${CLOCKR_DEBIAN_CHANGELOG}")
string(REPLACE "${aside}" ";" CLOCKR_DEBIAN_CHANGELOG "${CLOCKR_DEBIAN_CHANGELOG}")
string(REGEX REPLACE "\n+$" "\n" CLOCKR_DEBIAN_CHANGELOG "${CLOCKR_DEBIAN_CHANGELOG}")
string(REGEX REPLACE "\n$" "" CLOCKR_APPSTREAM_RELEASES "${CLOCKR_APPSTREAM_RELEASES}")
if(NOT newest STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest version is '${newest}', the project's ${PROJECT_VERSION}: "
                      "say what ${PROJECT_VERSION} brings there")
endif()
