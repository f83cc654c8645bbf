# Runs at the end of an install: the desktop learns the new file type and the entry's types, as a
# package's triggers would do. The install's own MIME database and desktop-entry cache are refreshed
# (for an install into ~/.local, the user's), when the tools are there. A staged install (DESTDIR) is
# being packaged: the packager's triggers do that on the target. Given QUENLO_DATADIR.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
if(NOT IS_ABSOLUTE "${QUENLO_DATADIR}")
  set(QUENLO_DATADIR "${CMAKE_INSTALL_PREFIX}/${QUENLO_DATADIR}")
endif()
find_program(QUENLO_UPDATE_MIME_DATABASE update-mime-database)
if(QUENLO_UPDATE_MIME_DATABASE)
  # It remarks on every folder outside the desktop's search path (a test prefix); only a failure
  # is worth showing.
  execute_process(COMMAND "${QUENLO_UPDATE_MIME_DATABASE}" "${QUENLO_DATADIR}/mime" RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(WARNING "update-mime-database ${QUENLO_DATADIR}/mime failed, so the .mpl type is not known yet:\n${output}")
  endif()
endif()
find_program(QUENLO_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(QUENLO_UPDATE_DESKTOP_DATABASE)
  execute_process(COMMAND "${QUENLO_UPDATE_DESKTOP_DATABASE}" "${QUENLO_DATADIR}/applications" RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(WARNING "update-desktop-database ${QUENLO_DATADIR}/applications failed:\n${output}")
  endif()
endif()
