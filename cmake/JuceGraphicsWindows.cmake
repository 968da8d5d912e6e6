# juce_graphics for the Windows build: Debian's JUCE decodes PNG and JPEG with the system's libpng
# and libjpeg, which mingw-w64 lacks, so the module is compiled from a copy of its folder made of
# links in which the two loaders are replaced by juce/windows/WicImageFormats.cpp (the Windows
# Imaging Component). Every other file is JUCE's own.
get_target_property(_graphics_sources juce_graphics INTERFACE_SOURCES)
list(FILTER _graphics_sources INCLUDE REGEX "/juce_graphics\\.cpp$")
list(GET _graphics_sources 0 _graphics_unit)
get_filename_component(_graphics_dir ${_graphics_unit} DIRECTORY)

set(_shadow ${CMAKE_BINARY_DIR}/juce-windows/juce_graphics)
file(REMOVE_RECURSE ${_shadow})
file(MAKE_DIRECTORY ${_shadow}/image_formats)
file(GLOB _entries LIST_DIRECTORIES true RELATIVE ${_graphics_dir} ${_graphics_dir}/*)
list(REMOVE_ITEM _entries image_formats)
foreach(_entry IN LISTS _entries)
    file(CREATE_LINK ${_graphics_dir}/${_entry} ${_shadow}/${_entry} SYMBOLIC)
endforeach()
file(CREATE_LINK ${_graphics_dir}/image_formats/juce_GIFLoader.cpp ${_shadow}/image_formats/juce_GIFLoader.cpp SYMBOLIC)
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/juce/windows/WicImageFormats.cpp ${_shadow}/image_formats/juce_JPEGLoader.cpp SYMBOLIC)
file(WRITE ${_shadow}/image_formats/juce_PNGLoader.cpp "// PNG is decoded with JPEG in juce_JPEGLoader.cpp (WicImageFormats.cpp).\n")

get_target_property(_all_sources juce_graphics INTERFACE_SOURCES)
list(TRANSFORM _all_sources REPLACE "^${_graphics_unit}$" "${_shadow}/juce_graphics.cpp")
set_property(TARGET juce_graphics PROPERTY INTERFACE_SOURCES ${_all_sources})
set_property(SOURCE ${_shadow}/juce_graphics.cpp APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_SOURCE_DIR}/juce/windows/WicImageFormats.cpp)
