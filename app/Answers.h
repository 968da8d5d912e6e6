#pragma once

#include "services/JuceCore.h"

#include <memory>

/** The answers the native functions give the page, and the helpers that build them. An object's
    members reach the page as JSON in the order they are set. */
namespace Answers
{
/** {"ok": false, "error": message}. */
juce::var errorResult (const juce::String& message);

/** {"ok": true}. */
juce::var plainSuccess();

/** {"ok": true, "version": version}: a download or update that has started. */
juce::var startedResult (const juce::String& version);

/** The object as a value that owns it. */
juce::var toVar (std::unique_ptr<juce::DynamicObject> object);

/** The texts as an array of strings, in their order. */
juce::var textList (const juce::StringArray& texts);
} // namespace Answers
