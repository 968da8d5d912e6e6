# The page: WebUI/ bundled by esbuild with JUCE's front-end library (npm, pinned by the lock file),
# compiled into the program with the logo as JUCE binary data (target plugdock_resources).
find_program(NODE_PROGRAM node REQUIRED)
find_program(NPM_PROGRAM npm REQUIRED)

set(_page_root ${CMAKE_SOURCE_DIR})
set(_npm_lock ${_page_root}/package-lock.json)
set(_npm_installed ${_page_root}/node_modules/.package-lock.json)

if(NOT EXISTS ${_npm_installed} OR ${_npm_lock} IS_NEWER_THAN ${_npm_installed})
    message(STATUS "Installing the page's npm packages (npm ci)")
    execute_process(COMMAND ${NPM_PROGRAM} ci --no-audit --no-fund --loglevel=error
                    WORKING_DIRECTORY ${_page_root}
                    RESULT_VARIABLE _npm_result)
    if(NOT _npm_result EQUAL 0)
        message(FATAL_ERROR "npm ci failed in ${_page_root}")
    endif()
endif()

set(PAGE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/webui)
set(PAGE_BUNDLE ${PAGE_OUTPUT_DIR}/bundle.js)
file(GLOB_RECURSE PAGE_SCRIPTS CONFIGURE_DEPENDS ${_page_root}/WebUI/*.js ${_page_root}/WebUI/*.mjs)
set(_esbuild_command ${_page_root}/node_modules/.bin/esbuild
    ${_page_root}/WebUI/main.js --bundle --format=iife --target=es2020 --log-level=warning
    --outfile=${PAGE_BUNDLE})

# juce_add_binary_data checks its inputs at configure time, so the first bundle is made now;
# the custom command below keeps it current.
if(NOT EXISTS ${PAGE_BUNDLE})
    file(MAKE_DIRECTORY ${PAGE_OUTPUT_DIR})
    execute_process(COMMAND ${_esbuild_command} WORKING_DIRECTORY ${_page_root} RESULT_VARIABLE _esbuild_result)
    if(NOT _esbuild_result EQUAL 0)
        message(FATAL_ERROR "esbuild could not build the page bundle")
    endif()
endif()

add_custom_command(OUTPUT ${PAGE_BUNDLE}
    COMMAND ${_esbuild_command}
    WORKING_DIRECTORY ${_page_root}
    DEPENDS ${PAGE_SCRIPTS} ${_npm_lock}
    COMMENT "Bundling the page script"
    VERBATIM)

set(PAGE_FILES
    ${_page_root}/WebUI/index.html
    ${PAGE_BUNDLE}
    ${_page_root}/resources/vanto-logo.svg)

juce_add_binary_data(plugdock_resources SOURCES ${PAGE_FILES})

# JUCE's rule only depends on its list of inputs; make it follow the files themselves too.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_plugdock_resources/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${PAGE_FILES})
