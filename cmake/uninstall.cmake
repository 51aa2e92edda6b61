# The uninstall: `cmake --build BUILD --target uninstall` removes what the last
# `cmake --install` of BUILD put, from a manifest of its own, look_cat_installed.cmake in
# the build folder. CMake's install_manifest.txt will not do: every install writes it,
# CPack's included, so after `cpack` it lists the package's staging files or its /usr
# paths, not what was installed. This manifest is written by an install run from a
# script (cmake --install, make install), never by CPack, which runs the same rules
# inside its own process to stage a package.
#
# Included last in CMakeLists.txt: the rule below runs after every other install rule,
# when CMAKE_INSTALL_MANIFEST_FILES holds all the files the install put.
set(LOOK_CAT_UNINSTALL_MANIFEST ${PROJECT_BINARY_DIR}/look_cat_installed.cmake)
# The folder of the project's own that the install makes, removed when it is left empty;
# the shared ones (bin, share/man/man1) stay.
if(LOOK_CAT_DOC_DESTINATION STREQUAL ".")
  set(look_cat_own_folder examples)
else()
  set(look_cat_own_folder ${LOOK_CAT_DOC_DESTINATION})
endif()
install(CODE "
if(DEFINED CMAKE_SCRIPT_MODE_FILE)
  set(look_cat_prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  if(NOT IS_ABSOLUTE \"\${look_cat_prefix}\")
    get_filename_component(look_cat_prefix \"\${look_cat_prefix}\" ABSOLUTE)
  endif()
  file(WRITE \"${LOOK_CAT_UNINSTALL_MANIFEST}\"
       \"set(LOOK_CAT_INSTALLED_FILES [==[\${CMAKE_INSTALL_MANIFEST_FILES}]==])\\n\"
       \"set(LOOK_CAT_INSTALLED_FOLDER [==[\${look_cat_prefix}/${look_cat_own_folder}]==])\\n\")
endif()")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${LOOK_CAT_UNINSTALL_MANIFEST}
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall_files.cmake
  COMMENT "Removing the files that the last cmake --install of this build folder put"
  VERBATIM)
