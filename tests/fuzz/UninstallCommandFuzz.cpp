// The split of an uninstall command into its program and its parameters.
#include "services/Uninstall.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto command = fuzz::textOf (data, size);
    // Both outputs are filled through references by the split.
    juce::String program, parameters;
    dock::splitUninstallCommand (command, program, parameters);

    fuzz::require (parameters == parameters.trim(), "the parameters are trimmed");
    // The two parts together are never longer than the command they were taken from.
    fuzz::require (program.length() + parameters.length() <= command.length(), "nothing is added");
    // A program that still holds a quote is exempt from the substring check; all other programs
    // must appear verbatim in the command.
    if (! program.containsChar ('"'))
        fuzz::require (command.contains (program), "the program is part of the command");
    return 0;
}
