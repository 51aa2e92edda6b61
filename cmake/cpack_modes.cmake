# Run by cpack once a package's files are staged, before they are packed
# (CPACK_PRE_BUILD_SCRIPTS): every folder of the staging area gets 0755. The install rules
# give the files their modes (0644, 0755 for the program) whatever the umask, but the
# folders that they and CPack make on the way are made under the builder's umask, 0700
# under 077 (and lintian's non-standard-dir-perm for each folder of the .deb).
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "look_cat: no staging folder to give its modes: "
                      "'${CPACK_TEMPORARY_DIRECTORY}'")
endif()
file(GLOB_RECURSE look_cat_folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
list(APPEND look_cat_folders "${CPACK_TEMPORARY_DIRECTORY}")
foreach(look_cat_folder IN LISTS look_cat_folders)
  if(IS_DIRECTORY "${look_cat_folder}" AND NOT IS_SYMLINK "${look_cat_folder}")
    file(CHMOD "${look_cat_folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
