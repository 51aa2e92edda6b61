# Run by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS): in a .deb, the
# modes of the three members of its ar archive (debian-binary, control.tar.gz and
# data.tar.gz) become 0644. CPack writes those files under the builder's umask and takes
# their modes into the archive's headers, so that a build under umask 077 gave other bytes.
# The headers are text (ar's 60-byte member header: the mode is 8 octal digits and blanks
# at offset 40, the size 10 decimal digits at 48); the mode is written over in place.
find_program(look_cat_dd dd REQUIRED NO_CACHE)
set(look_cat_mode_field "${CPACK_TEMPORARY_DIRECTORY}/../look_cat_ar_mode")
file(WRITE "${look_cat_mode_field}" "100644  ")
foreach(look_cat_package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT look_cat_package MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${look_cat_package}" look_cat_magic LIMIT 8)
  if(NOT look_cat_magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "look_cat: ${look_cat_package} is no ar archive")
  endif()
  file(SIZE "${look_cat_package}" look_cat_size)
  set(look_cat_offset 8)
  while(look_cat_offset LESS look_cat_size)
    file(READ "${look_cat_package}" look_cat_header OFFSET ${look_cat_offset} LIMIT 60)
    string(SUBSTRING "${look_cat_header}" 40 8 look_cat_mode)
    string(SUBSTRING "${look_cat_header}" 48 10 look_cat_member_size)
    string(SUBSTRING "${look_cat_header}" 58 2 look_cat_end)
    string(STRIP "${look_cat_member_size}" look_cat_member_size)
    if(NOT look_cat_end STREQUAL "`\n" OR NOT look_cat_member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "look_cat: ${look_cat_package}: no ar member header at ${look_cat_offset}")
    endif()
    if(NOT look_cat_mode STREQUAL "100644  ")
      math(EXPR look_cat_at "${look_cat_offset} + 40")
      execute_process(COMMAND "${look_cat_dd}" "of=${look_cat_package}" bs=1 "seek=${look_cat_at}"
                              conv=notrunc status=none
                      INPUT_FILE "${look_cat_mode_field}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
    # Members start at even offsets.
    math(EXPR look_cat_offset
         "${look_cat_offset} + 60 + ${look_cat_member_size} + ${look_cat_member_size} % 2")
  endwhile()
  message(STATUS "look_cat: the members of ${look_cat_package} have the mode 0644")
endforeach()
file(REMOVE "${look_cat_mode_field}")
