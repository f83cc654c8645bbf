# The Debian package: `cpack -G DEB` in a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# (scripts/package does both). The package holds what `cmake --install` puts in place, staged
# through DESTDIR, so the install's own rules (the desktop entry naming /usr/bin/quenlo, no
# registration for the building user, no cache refresh: the system's triggers do that) hold.
set(CPACK_GENERATOR DEB)
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGE_NAME quenlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quenlo developers <developers@quenlo.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small skinned audio player for MP3, wave and MIDI files")
set(CPACK_PACKAGE_DESCRIPTION "Quenlo plays MP3, wave and MIDI files from a playlist built from files and
folders, in one borderless skinned window that can hide its playlist or
shrink to a compact strip. It saves and loads its own playlists and the M3U
and PLS lists of other players, sorts, shuffles and prunes them, shows songs
by their ID3 tags or by names worked out from their paths, and edits their
tags in any script (ID3v2.4 and ID3v1, and the tags of FLAC, Ogg, Opus and M4A
files). Media keys and desktop panels reach it through MPRIS2.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quenlo.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_STRIP_FILES ON)
# The libraries the program, its player module and the slider plugin link, as dpkg-shlibdeps finds
# them; what is only loaded at run time is named here: GStreamer's decoders and sinks for the song
# types (base: Ogg, Vorbis, Opus; good: FLAC, the MP4 demuxer, mpg123; bad: faad for M4A's AAC),
# the MIDI synthesizer's sound font, Qt's platform plugins and the fonts the skin names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, fluid-soundfont-gm, qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, desktop-file-utils, shared-mime-info")
# Owned by root, directories 0755, files as the install made them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# What Debian asks of every package: the copyright notice and a compressed change log, in the
# package's documentation folder.
set(quenlo_doc ${CMAKE_INSTALL_DATADIR}/doc/quenlo)
string(TIMESTAMP quenlo_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
  VERBATIM)
add_custom_target(quenlo-package-docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${quenlo_doc})

include(CPack)
