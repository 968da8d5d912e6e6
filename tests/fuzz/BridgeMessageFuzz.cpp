// Messages from the page as the web view hands them to the bridge: read with the guarded reader
// and dispatched by name. Whatever arrives, one message calls at most one function, the page's
// arguments reach it as values the program's own JSON writes and reads back unchanged, and the
// native bodies that read numbers or addresses from them keep to their rules.
#include "app/Launchers.h"
#include "app/NativeFunctions.h"
#include "services/JsonDocument.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
using Browser = juce8::WebBrowserComponent;

int calls = 0;

void checkArguments (const juce::Array<juce::var>& args)
{
    const juce::var list (args);
    const auto written = dock::jsonText (list, true);
    const auto again = dock::parseJsonDocument (written);
    fuzz::require (again.isArray(), "the arguments are written as a list that reads again");
    fuzz::require (dock::jsonText (again, true) == written, "the arguments read back to the same values");
}

Browser& bridge()
{
    static juce::ScopedJuceInitialiser_GUI juceForTheBridge;
    static Browser browser (Browser::Options{}
        .withNativeIntegrationEnabled (true)
        .withNativeFunction ("echo", [] (const juce::Array<juce::var>& args, Browser::NativeFunctionCompletion done)
        {
            ++calls;
            checkArguments (args);
            done (juce::var (args));
        })
        .withNativeFunction ("openUrl", [] (const juce::Array<juce::var>& args, Browser::NativeFunctionCompletion done)
        {
            ++calls;
            done (NativeFunctions::openUrlNative (args));
        })
        .withNativeFunction ("setEditorSize", [] (const juce::Array<juce::var>& args, Browser::NativeFunctionCompletion done)
        {
            ++calls;
            // No window: the posted resize finds nothing, as after a close. Converting the sides
            // is what is checked here (the sanitizers catch an out-of-range conversion).
            const auto answer = NativeFunctions::setEditorSizeNative (nullptr, args);
            fuzz::require (answer == juce::var (true), "setEditorSize answers true");
            done (answer);
        }));
    return browser;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        Launchers::get().openInBrowser = [] (const juce::String& address)
        {
            fuzz::require (address.startsWith ("https://"), "only https addresses are opened");
        };
        Launchers::get().openMail = [] (const juce::String&, Launchers::MailVerdict taken) { taken (false); };
        return true;
    }();
    (void) prepared;

    auto& browser = bridge();
    const auto before = calls;
    browser.handleMessageFromPage (fuzz::textOf (data, size));
    fuzz::require (calls - before <= 1, "one message calls at most one function");
    return 0;
}
