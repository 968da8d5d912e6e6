# The values the program and its page must agree on have one source, WebUI/page/host-contract.json:
# the page imports it (WebUI/page/rules.js) and this writes it into generated/PageContract.h for
# the program. A value must be printable ASCII without quotes or backslashes, so it stands in a C++
# string literal as it is.
set(PAGE_CONTRACT_FILE ${CMAKE_SOURCE_DIR}/WebUI/page/host-contract.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PAGE_CONTRACT_FILE})
file(READ ${PAGE_CONTRACT_FILE} PAGE_CONTRACT)

function(plugdock_page_contract_value variable)
    string(JSON value GET "${PAGE_CONTRACT}" ${ARGN})
    if(NOT value MATCHES "^[ -~]+$" OR value MATCHES "[\"\\\\]")
        message(FATAL_ERROR "host-contract.json: ${ARGN} must be printable ASCII without quotes or backslashes")
    endif()
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

plugdock_page_contract_value(PAGE_MANAGER_PRODUCT managerProduct)
plugdock_page_contract_value(PAGE_MASCOTS_FOLDER cacheFolders mascots)
plugdock_page_contract_value(PAGE_BANNERS_FOLDER cacheFolders banners)
plugdock_page_contract_value(PAGE_VERIFYING_TEXT stageTexts verifying)
plugdock_page_contract_value(PAGE_CHECKING_TEXT stageTexts checking)
plugdock_page_contract_value(PAGE_CANCELLED_TEXT stageTexts cancelled)

foreach(folder IN ITEMS "${PAGE_MASCOTS_FOLDER}" "${PAGE_BANNERS_FOLDER}")
    if(NOT folder MATCHES "^/[a-z]+/$")
        message(FATAL_ERROR "host-contract.json: a cache folder is \"/name/\", not \"${folder}\"")
    endif()
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/cmake/PageContract.h.in ${CMAKE_BINARY_DIR}/generated/PageContract.h @ONLY)
