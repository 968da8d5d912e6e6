#include "app/Answers.h"

namespace Answers
{
juce::var errorResult (const juce::String& message)
{
    auto answer = std::make_unique<juce::DynamicObject>();
    answer->setProperty ("ok", false);
    answer->setProperty ("error", message);
    return toVar (std::move (answer));
}

juce::var plainSuccess()
{
    auto answer = std::make_unique<juce::DynamicObject>();
    answer->setProperty ("ok", true);
    return toVar (std::move (answer));
}

juce::var startedResult (const juce::String& version)
{
    auto answer = std::make_unique<juce::DynamicObject>();
    answer->setProperty ("ok", true);
    answer->setProperty ("version", version);
    return toVar (std::move (answer));
}

juce::var toVar (std::unique_ptr<juce::DynamicObject> object)
{
    return juce::var (object.release());
}

juce::var textList (const juce::StringArray& texts)
{
    juce::Array<juce::var> list;
    for (const auto& text : texts)
        list.add (text);
    return list;
}
} // namespace Answers
