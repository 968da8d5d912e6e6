# Values the program compiles in. Each has one source of truth: this file's variables (the cache
# variables can be set for a build), and the project's version (CMakeLists.txt).
set(PLUGDOCK_APP_NAME "VANTO Plugdock")
set(PLUGDOCK_COMPANY_NAME "VANTO GmbH")
set(PLUGDOCK_DOWNLOAD_HOST "downloads.vanto-audio.com" CACHE STRING
    "The maker's download host: base of the catalogue addresses and the only host accepted for installers")
set(PLUGDOCK_DOWNLOAD_PORT "" CACHE STRING
    "Port of the download host; empty in shipped builds (443). Only test and demo builds set it")
set(PLUGDOCK_BUNDLE_ID_PREFIX "com.vanto-audio." CACHE STRING
    "Reverse-domain prefix of the maker's plug-in bundle identifiers; ends in a dot")
set(PLUGDOCK_SUPPORT_MAIL "support@vanto-audio.com" CACHE STRING "The maker's support mail address")
set(PLUGDOCK_WEB_HOST "www.vanto-audio.com" CACHE STRING "Host of the maker's downloads page")

if(NOT PLUGDOCK_BUNDLE_ID_PREFIX MATCHES "\\.$")
    message(FATAL_ERROR "PLUGDOCK_BUNDLE_ID_PREFIX must end in a dot")
endif()
if(NOT PLUGDOCK_DOWNLOAD_PORT STREQUAL "" AND NOT PLUGDOCK_DOWNLOAD_PORT MATCHES "^[0-9]+$")
    message(FATAL_ERROR "PLUGDOCK_DOWNLOAD_PORT must be empty or a number")
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildConfig.h.in ${CMAKE_BINARY_DIR}/generated/BuildConfig.h @ONLY)
