// The JUCE modules the services are allowed to use: core, events and cryptography (no GUI).
#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>
