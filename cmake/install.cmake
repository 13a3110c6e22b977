# Installing and packaging: the programs of the family (each one quivelan_main makes),
# their manual pages (man/<program>.1, one each), the README and the example cars, in
# the places a Linux system keeps them; `cpack -G DEB` (or `make package` / `ninja
# package`) makes a Debian package of the same tree.
include(GNUInstallDirs)

get_property(QUIVELAN_PROGRAMS GLOBAL PROPERTY QUIVELAN_PROGRAMS)
install(TARGETS ${QUIVELAN_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual pages and the changelog compressed, as Debian keeps them (-n: no name or
# time in the header, so that the same sources make the same package).
set(QUIVELAN_GZIPPED)
set(QUIVELAN_MAN_PAGES)
set(QUIVELAN_MAN_SOURCES)
foreach(program ${QUIVELAN_PROGRAMS})
  list(APPEND QUIVELAN_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  list(APPEND QUIVELAN_MAN_SOURCES man/${program}.1)
endforeach()
foreach(doc ${QUIVELAN_MAN_SOURCES} packaging/changelog)
  set(gz ${CMAKE_BINARY_DIR}/${doc}.gz)
  get_filename_component(gz_dir ${gz} DIRECTORY)
  add_custom_command(OUTPUT ${gz} COMMAND ${CMAKE_COMMAND} -E make_directory ${gz_dir}
                     COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/${doc} > ${gz}
                     DEPENDS ${CMAKE_SOURCE_DIR}/${doc} VERBATIM)
  list(APPEND QUIVELAN_GZIPPED ${gz})
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${QUIVELAN_GZIPPED})
install(FILES ${QUIVELAN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The schema of quivelan-report --json, for the scripts that read it.
install(FILES ${CMAKE_SOURCE_DIR}/docs/report.schema.json DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Where the README's links find its pictures.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/pictures DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.toml")

set(CPACK_PACKAGE_NAME quivelan)
set(CPACK_PACKAGE_VERSION 0.96)
set(CPACK_PACKAGE_CONTACT "The Quivelan team <team@quivelan.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reads and clears a car's trouble codes through an ELM32x OBD-II interface")
# Each line of the long description at most 79 columns in the control file.
set(CPACK_PACKAGE_DESCRIPTION
    "Quivelan asks a car for its check-engine lamp and stored emission-related\n"
    "trouble codes through an ELM32x OBD-II adapter (USB, Bluetooth, Wi-Fi),\n"
    "shows them with a description on an 80x25 text screen or a 4x20 serial\n"
    "LCD, and clears them. quivelan-report prints the whole car in one report\n"
    "(readiness monitors, pending and permanent codes, freeze frame, VIN), as\n"
    "text or JSON. quivelan-live shows the engine running, every standard\n"
    "value of service 01, as a table or a CSV or JSON log. quivelan-elmsim\n"
    "serves a simulated interface and car to other OBD software.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries (ncurses, the C++ library) from what the binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
# The build keeps its debug information; the package does not need it.
set(CPACK_STRIP_FILES ON)
# Only the programs and their documents: the tests, benchmarks and fuzz targets are
# built in the same tree but installed by nobody.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)

# The manual pages render without a warning and name every variable the program reads.
add_test(NAME man.pages COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-man ${QUIVELAN_MAN_SOURCES}
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
add_test(NAME man.variables COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-man-variables)

# Turns screen dumps into the README's pictures (scripts/make-pictures); built, not installed.
add_executable(screen_picture tools/screen_picture.cpp)
target_link_libraries(screen_picture PRIVATE quivelan_host)
