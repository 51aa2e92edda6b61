# The uninstall target's script (cmake/uninstall.cmake): removes the files that the
# manifest lists, then the project's own folder with the folders in it that are left
# empty, then the manifest itself, so that a second uninstall removes nothing.
# A file that is already gone is said and passed over; one that cannot be removed fails.
# Without a manifest (no install from this build folder, or it was uninstalled) there is
# nothing to remove: that is said, and the uninstall succeeds.
# Usage: cmake -DMANIFEST=BUILD/look_cat_installed.cmake -P uninstall_files.cmake
if(NOT EXISTS "${MANIFEST}")
  message(STATUS "uninstall: nothing to remove: no cmake --install from this build folder "
                 "since the last uninstall (${MANIFEST} is missing)")
  return()
endif()
include("${MANIFEST}")

set(removed 0)
set(failed)
foreach(file IN LISTS LOOK_CAT_INSTALLED_FILES)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      list(APPEND failed "${file}")
    else()
      math(EXPR removed "${removed} + 1")
      message(STATUS "Removed: ${file}")
    endif()
  else()
    message(STATUS "Already gone: ${file}")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n  " failed)
  message(FATAL_ERROR "uninstall: could not remove:\n  ${failed}")
endif()

# The own folder's empty folders, deepest first; a folder that holds anything else stays.
if(IS_DIRECTORY "${LOOK_CAT_INSTALLED_FOLDER}")
  file(GLOB_RECURSE folders LIST_DIRECTORIES true "${LOOK_CAT_INSTALLED_FOLDER}/*")
  list(FILTER folders INCLUDE REGEX ".")
  list(APPEND folders "${LOOK_CAT_INSTALLED_FOLDER}")
  list(SORT folders ORDER DESCENDING)
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
      if(NOT left)
        file(REMOVE_RECURSE "${folder}")
      endif()
    endif()
  endforeach()
  if(IS_DIRECTORY "${LOOK_CAT_INSTALLED_FOLDER}")
    message(STATUS "Kept, not empty: ${LOOK_CAT_INSTALLED_FOLDER}")
  endif()
endif()
file(REMOVE "${MANIFEST}")
message(STATUS "uninstall: ${removed} files removed")
