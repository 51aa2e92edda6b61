# Checks that the manual page and CHANGELOG.md name the version that CMakeLists.txt sets
# (the one place it is written): the page's title line and its --version line, and the
# changelog's newest entry.
# Usage: cmake -DVERSION=X.Y.Z -DSOURCE_DIR=... -P version_check.cmake
set(problems)
string(REPLACE "." "\\." version "${VERSION}")
file(STRINGS "${SOURCE_DIR}/doc/look_cat.1" title REGEX "^\\.TH ")
if(NOT title MATCHES "\"look_cat ${version}\"")
  list(APPEND problems "doc/look_cat.1: the .TH line does not name look_cat ${VERSION}: ${title}")
endif()
file(STRINGS "${SOURCE_DIR}/doc/look_cat.1" shown REGEX "^\\.BR \"look_cat [0-9.]+\"")
if(NOT shown STREQUAL ".BR \"look_cat ${VERSION}\" ,")
  list(APPEND problems "doc/look_cat.1: --version is said to print ${shown}, not look_cat ${VERSION}")
endif()
file(STRINGS "${SOURCE_DIR}/CHANGELOG.md" entries REGEX "^## \\[")
list(GET entries 0 newest)
if(NOT newest MATCHES "^## \\[${version}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  list(APPEND problems "CHANGELOG.md: the newest entry is not ${VERSION} with its date: ${newest}")
endif()
if(problems)
  list(JOIN problems "\n" problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "doc/look_cat.1 and CHANGELOG.md name ${VERSION}")
