# Warnings (as errors) and sanitizers for the project's own targets (never for JUCE's module sources).
option(PLUGDOCK_WERROR "Treat warnings in the project's own code as errors" ON)

function(plugdock_own_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    if(PLUGDOCK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(PLUGDOCK_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()
