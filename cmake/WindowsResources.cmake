# The Windows program's resources (resources/windows/): its icon, made from the maker's logo at build
# time (scripts/make-windows-icon.sh), its version information and its application manifest, compiled
# by windres into PLUGDOCK_WINDOWS_RESOURCES, a source of the program.
find_program(RSVG_CONVERT_PROGRAM rsvg-convert REQUIRED)
find_program(IMAGEMAGICK_CONVERT_PROGRAM convert REQUIRED)

set(_resources ${CMAKE_BINARY_DIR}/windows-resources)
set(PLUGDOCK_ICON_FILE ${_resources}/PlugDock.ico)
set(PLUGDOCK_MANIFEST_FILE ${_resources}/PlugDock.manifest)
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/PlugDock.manifest.in ${PLUGDOCK_MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/PlugDock.rc.in ${_resources}/PlugDock.rc @ONLY)

set(_logo ${CMAKE_SOURCE_DIR}/resources/vanto-logo.svg)
set(_icon_script ${CMAKE_SOURCE_DIR}/scripts/make-windows-icon.sh)
add_custom_command(OUTPUT ${PLUGDOCK_ICON_FILE}
    COMMAND bash ${_icon_script} ${_logo} ${PLUGDOCK_ICON_FILE}
    DEPENDS ${_logo} ${_icon_script}
    COMMENT "Making the program's icon from the logo"
    VERBATIM)

# windres reads the icon and the manifest itself: the build must know that the script needs them.
set_source_files_properties(${_resources}/PlugDock.rc PROPERTIES
    OBJECT_DEPENDS "${PLUGDOCK_ICON_FILE};${PLUGDOCK_MANIFEST_FILE}")
set(PLUGDOCK_WINDOWS_RESOURCES ${_resources}/PlugDock.rc)
