# What is installed beside the program, and the packages CPack makes of it: a .deb on
# Linux, a .zip on Windows (look_cat.exe at its top, beside the README and the examples).

set(LOOK_CAT_EXAMPLE_FILES
  ${PROJECT_SOURCE_DIR}/examples/look_cat.ini
  ${PROJECT_SOURCE_DIR}/examples/per_dir.ini
)
# The licence is in the zip as LICENSE; on Linux it is in the copyright file (doc/).
if(WIN32)
  set(LOOK_CAT_DOC_DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
else()
  set(LOOK_CAT_DOC_DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${LOOK_CAT_DOC_DESTINATION})
install(FILES ${LOOK_CAT_EXAMPLE_FILES} DESTINATION ${LOOK_CAT_DOC_DESTINATION}/examples)
# The catalogs the examples list; reports that a run of the examples left are not taken.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/catalogs
        DESTINATION ${LOOK_CAT_DOC_DESTINATION}/examples)

set(CPACK_PACKAGE_NAME look_cat)
set(CPACK_PACKAGE_VENDOR "the look_cat authors")
set(CPACK_PACKAGE_CONTACT "${LOOK_CAT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The .deb's long description: one line of the list per line of the field.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "look_cat lists the files of one or more directories into plain-text report"
  "files, driven by an INI configuration file. It is the DOS tool LOOK_CAT"
  "v1.3/DOS brought to today's hosts: its reports, console lines, exit codes and"
  "configuration files are the DOS tool's, byte for byte, so scripts that read"
  "its reports keep working. DOS paths, 8.3 names and file masks are mapped onto"
  "the host's own files; the standard error says in words what went wrong.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  # Debian package names hold no underscore.
  set(CPACK_DEBIAN_PACKAGE_NAME look-cat)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies (libc6, libstdc++6, libgcc-s1) as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The source tarball, `cmake --build BUILD --target package_source`: look_cat-X.Y.Z.tar.gz
# of the files git tracks (cmake/cpack_project.cmake.in). Where there is no git work tree,
# the source folder less what these patterns match (build folders, version control, editor
# files, the reports that the examples' runs leave). CPack writes the patterns into its
# configuration file as they are, so each backslash of a pattern is written twice here.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "look_cat-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES
  "/\\\\.git/" "/\\\\.git$" "/build/" "/out/" "/_CPack_Packages/" "\\\\.swp$" "~$"
  "/examples/[^/]*\\\\.(log|txt|bak|BAK|tmp|TMP)$")

# The packages' modes do not depend on the builder's umask: the install rules give the
# files theirs, the first script every folder of a staged package 0755, the second the
# members of the .deb's ar archive 0644.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_deb_modes.cmake)

# Times from SOURCE_DATE_EPOCH or the last commit, the source tarball's file list and the
# time zone, decided when cpack runs.
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake.in
               ${PROJECT_BINARY_DIR}/look_cat_cpack_project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/look_cat_cpack_project.cmake)

include(CPack)
