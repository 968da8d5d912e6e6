# The page: WebUI/ bundled by esbuild with JUCE's front-end library (npm, pinned by the lock file),
# its document assembled with both style layers (scripts/build-page.mjs), compiled into the program
# with the logo as JUCE binary data (target plugdock_resources).
find_program(NODE_PROGRAM node REQUIRED)

set(_page_root ${CMAKE_SOURCE_DIR})
set(_npm_lock ${_page_root}/package-lock.json)
set(_npm_installed ${_page_root}/node_modules/.package-lock.json)

# The npm packages are installed by scripts/install-deps.sh alone (npm ci against the lock file).
if(NOT EXISTS ${_npm_installed} OR ${_npm_lock} IS_NEWER_THAN ${_npm_installed})
    message(FATAL_ERROR "The page's npm packages are missing or older than package-lock.json:"
                        " run scripts/install-deps.sh first")
endif()

# The page tests (tests/page) load the page files from here.
set(PAGE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/webui CACHE INTERNAL "the built page files")
set(PAGE_BUNDLE ${PAGE_OUTPUT_DIR}/bundle.js)
set(PAGE_DOCUMENT ${PAGE_OUTPUT_DIR}/index.html)
file(GLOB_RECURSE PAGE_SOURCES CONFIGURE_DEPENDS
     ${_page_root}/WebUI/*.js ${_page_root}/WebUI/*.mjs ${_page_root}/WebUI/*.json ${_page_root}/WebUI/*.css
     ${_page_root}/WebUI/*.html)
set(_page_build_script ${_page_root}/scripts/build-page.mjs)
set(_page_build_command ${NODE_PROGRAM} ${_page_build_script} ${PAGE_OUTPUT_DIR})

# juce_add_binary_data checks its inputs at configure time, so the first page files are made now;
# the custom command below keeps them current.
if(NOT EXISTS ${PAGE_BUNDLE} OR NOT EXISTS ${PAGE_DOCUMENT})
    execute_process(COMMAND ${_page_build_command} WORKING_DIRECTORY ${_page_root} RESULT_VARIABLE _page_result)
    if(NOT _page_result EQUAL 0)
        message(FATAL_ERROR "the page files could not be built")
    endif()
endif()

add_custom_command(OUTPUT ${PAGE_BUNDLE} ${PAGE_DOCUMENT}
    COMMAND ${_page_build_command}
    WORKING_DIRECTORY ${_page_root}
    DEPENDS ${PAGE_SOURCES} ${_page_build_script} ${_npm_lock}
    COMMENT "Building the page (bundle.js, index.html)"
    VERBATIM)

set(PAGE_FILES
    ${PAGE_DOCUMENT}
    ${PAGE_BUNDLE}
    ${_page_root}/resources/vanto-logo.svg)

juce_add_binary_data(plugdock_resources SOURCES ${PAGE_FILES})

# JUCE's rule only depends on its list of inputs; make it follow the files themselves too.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_plugdock_resources/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${PAGE_FILES})
