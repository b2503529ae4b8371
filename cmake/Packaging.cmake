# The medium a vendor ships: the program, its helper, the folder "PPDs", a launcher, an icon
# and a short text, side by side at the top of one folder. The program is never installed
# into the system, so `cmake --install` lays out that folder and CPack makes a tarball of it.

# Without --prefix the medium goes into the build tree, never into /usr/local.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "${PROJECT_BINARY_DIR}/medium" CACHE PATH
      "Folder that receives the medium" FORCE)
endif()

# Debug information would triple the medium, so the layout is stripped as the tarball is,
# not only with `cmake --install --strip`. This comes first: it holds for the rules below.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")

# A stock desktop has no Qt 6, so the medium carries the Qt the program needs in lib/ and
# plugins/, with what Qt needs and a desktop of Debian 12 or 13 lacks (ICU 72), and leaves
# out what every such desktop has (desktop-libraries.txt). The program
# finds lib/ through a search path of its own. It is an RPATH, not a RUNPATH: a RUNPATH
# serves only the program's own needs, while the Qt libraries' needs and those of the
# plugins Qt loads must come from lib/ too.
# The command-line program finds its Qt Core the same way.
foreach(program ppd-installer ppd-installer-cli)
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/lib")
  target_link_options(${program} PRIVATE LINKER:--disable-new-dtags)
endforeach()
# The helper runs as root, so it takes nothing from the medium: no search path at all.
set_target_properties(ppd-installer-helper PROPERTIES INSTALL_RPATH "")

# The program and its helper sit at the top, beside the folder "PPDs" it installs from.
install(TARGETS ppd-installer ppd-installer-cli
        RUNTIME_DEPENDENCY_SET medium_libraries RUNTIME DESTINATION .)
install(TARGETS ppd-installer-helper ppd-installer-checker RUNTIME DESTINATION .)
# The program's embedded qt.conf names this folder for its plugins. Debian's Qt makes no
# targets for its plugins unless asked.
foreach(plugin QXcbIntegrationPlugin QGtk3ThemePlugin)
  find_package(Qt6${plugin} REQUIRED CONFIG PATHS ${Qt6Gui_DIR} NO_DEFAULT_PATH)
endforeach()
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QXcbIntegrationPlugin
        RUNTIME_DEPENDENCY_SET medium_libraries LIBRARY DESTINATION plugins/platforms)
# With the GTK 3 theme the window looks like the desktop's other programs.
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QGtk3ThemePlugin
        RUNTIME_DEPENDENCY_SET medium_libraries LIBRARY DESTINATION plugins/platformthemes)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/desktop-libraries.txt desktop_libraries
     REGEX "^[^#]")
set(desktop_library_patterns)
foreach(library IN LISTS desktop_libraries)
  string(REPLACE "." "\\." library "${library}")
  string(REPLACE "+" "\\+" library "${library}")
  list(APPEND desktop_library_patterns "^${library}$")
endforeach()
install(RUNTIME_DEPENDENCY_SET medium_libraries
        PRE_EXCLUDE_REGEXES ${desktop_library_patterns}
        LIBRARY DESTINATION lib)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/PPDs DESTINATION .)

# File managers start a launcher outside the menus only when it is executable. The
# desktop runs autorun.sh after mounting the medium, once the user agreed.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/ppd-installer.desktop
                 ${PROJECT_SOURCE_DIR}/packaging/autorun.sh
        DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ppd-installer.svg
              ${PROJECT_SOURCE_DIR}/packaging/README.txt
        DESTINATION .)

# With ICU 72 on board gzip still keeps the tarball within 30 MiB; every desktop opens
# it, and xz would take CPack minutes instead of seconds.
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME ppd-installer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Installs the PPD files of a printer vendor's disc")
set(CPACK_PACKAGE_FILE_NAME "ppd-installer-${PROJECT_VERSION}-medium")
# One folder whose contents go onto the disc as they are.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
