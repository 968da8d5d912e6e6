// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h), Linux back end: test and demo
// builds only.
//
// Lets an end-to-end test read and drive the page of the real program: when the environment
// variable PLUGDOCK_PAGE_PROBE names a folder, every file "NAME.js" that appears there is run as
// the body of an async function in the page, and its JSON-encoded result is written beside it as
// "NAME.json" ({"ok":true,"value":...} or {"ok":false,"error":"..."}). The folder is watched
// through inotify, so the probe costs nothing while no test writes to it. Shipped builds do not
// compile it (CMake option PLUGDOCK_PAGE_PROBE).
#pragma once

#include <memory>

typedef struct _WebKitWebView WebKitWebView;

namespace juce8
{
class PageProbe
{
public:
    /** A probe on the view when the build has it and the environment asks for it, else null. */
    static std::unique_ptr<PageProbe> createIfRequested (WebKitWebView* view);

    ~PageProbe();

    PageProbe (const PageProbe&) = delete;
    PageProbe& operator= (const PageProbe&) = delete;

private:
    struct Watch;
    explicit PageProbe (std::unique_ptr<Watch>);
    std::unique_ptr<Watch> watch;
};
} // namespace juce8
