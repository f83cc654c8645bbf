# Runs at install time (cmake --install, with --prefix or DESTDIR): writes the desktop entry with the
# full path of the program as installed, and installs it. Given QUENLO_ENTRY_TEMPLATE, QUENLO_ENTRY_FILE,
# QUENLO_BINDIR and QUENLO_DATADIR (relative to the prefix, or absolute).
foreach(dir IN ITEMS QUENLO_BINDIR QUENLO_DATADIR)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(program "${QUENLO_BINDIR}/quenlo")

# Exec holds a quoted path where it has anything but the plainest characters: inside the quotes ",
# `, $ and \ are escaped with a backslash, and a % is doubled. The entry's own string escaping then
# doubles every backslash again, in Exec and in TryExec alike.
if(program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(exec "${program}")
else()
  set(exec "${program}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  foreach(char IN ITEMS "\"" "`" "$")
    string(REPLACE "${char}" "\\${char}" exec "${exec}")
  endforeach()
  string(REPLACE "%" "%%" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" QUENLO_INSTALLED_EXEC "${exec}")
string(REPLACE "\\" "\\\\" QUENLO_INSTALLED_PROGRAM "${program}")

get_filename_component(entry_name "${QUENLO_ENTRY_FILE}" NAME)
get_filename_component(entry_dir "${QUENLO_ENTRY_FILE}" DIRECTORY)
configure_file("${QUENLO_ENTRY_TEMPLATE}" "${QUENLO_ENTRY_FILE}" @ONLY)
file(INSTALL DESTINATION "${QUENLO_DATADIR}/applications" TYPE FILE FILES "${QUENLO_ENTRY_FILE}")

# Earlier versions installed the entry as quenlo.desktop; left beside the new one, the menu would show
# the player twice. Only an entry that starts this very program is removed.
set(old_entry "$ENV{DESTDIR}${QUENLO_DATADIR}/applications/quenlo.desktop")
if(EXISTS "${old_entry}")
  file(STRINGS "${old_entry}" old_tryexec REGEX "^TryExec=")
  if(old_tryexec STREQUAL "TryExec=${program}")
    file(REMOVE "${old_entry}")
    message(STATUS "Removed the entry of an earlier version: ${old_entry}")
  endif()
endif()
