// The JUCE modules the services are allowed to use: core, events and cryptography (no GUI).
#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

// JUCE 8's classes that Debian's JUCE 7.0.5 lacks are written juce8::X everywhere: against 7.0.5
// juce8 holds the stand-ins in juce/ (juce/CMakeLists.txt), against JUCE 8 it is juce itself.
#if JUCE_MAJOR_VERSION >= 8
namespace juce8 = juce;
#else
 #include "juce/thread_pool/ThreadPool.h"
#endif
