// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h): the Windows back end.
//
// WebView2 in the window's own HWND, placed over this component. The SDK's WebView2Loader.dll is
// loaded from the program's folder (never from the search path) and finds the installed runtime.
// Every WebView2 call answers through a COM callback on the message thread; a small handler class
// per callback interface stands in for WRL, which mingw-w64 lacks. Without the loader or a runtime
// the component stays empty, as JUCE's own web view does.
#include "juce/web_browser/WebBrowserComponent.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <shlwapi.h>

#include <wrl/client.h>

#include "WebView2Uuids.h"   // WebView2.h with its interfaces' uuids declared for mingw

#include <atomic>

namespace juce8
{
using namespace juce; // written as JUCE's own code is, with JUCE's names unqualified

namespace
{
using Microsoft::WRL::ComPtr;

const wchar_t* const resourceFilter = L"https://juce.backend/*";
const wchar_t* const loaderName = L"WebView2Loader.dll";

/** Takes over the one reference a fresh COM object comes with. mingw-w64's ComPtr::Attach adds a
    reference where Microsoft's takes the given one over, so Attach would leak every such object. */
template <typename Interface>
ComPtr<Interface> adopt (Interface* fresh)
{
    ComPtr<Interface> owner;
    *owner.GetAddressOf() = fresh;
    return owner;
}

/** Writes a line to the program's log when a WebView2 call failed; answers whether it succeeded. */
bool succeeded (const char* call, HRESULT result)
{
    if (SUCCEEDED (result))
        return true;

    Logger::writeToLog ("WebView2: " + String (call) + " failed (0x"
                        + String::toHexString ((int) result).paddedLeft ('0', 8).toUpperCase() + ")");
    return false;
}

using CreateEnvironmentFunction = HRESULT (STDAPICALLTYPE*) (PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

/** The loader's entry point, loaded once per process from the program's own folder; null when the
    DLL is missing or is not the loader. The DLL stays loaded: the runtime may call into it late. */
CreateEnvironmentFunction environmentFactory()
{
    static const auto factory = []() -> CreateEnvironmentFunction
    {
        const auto path = File::getSpecialLocation (File::currentExecutableFile).getSiblingFile (String (loaderName));
        auto* module = LoadLibraryExW (path.getFullPathName().toWideCharPointer(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);

        if (module == nullptr)
            return nullptr;

        return reinterpret_cast<CreateEnvironmentFunction> (
            reinterpret_cast<void*> (GetProcAddress (module, "CreateCoreWebView2EnvironmentWithOptions")));
    }();

    return factory;
}

/** One COM object for one callback interface: IUnknown with a reference count, and Invoke calling
    a std::function on the message thread. */
template <typename Interface, typename... Args>
class Handler final : public Interface
{
public:
    using Function = std::function<HRESULT (Args...)>;

    static ComPtr<Interface> make (Function function)
    {
        return adopt<Interface> (new Handler (std::move (function)));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;

        if (IsEqualIID (iid, __uuidof (Interface)) || IsEqualIID (iid, __uuidof (IUnknown)))
        {
            *object = static_cast<Interface*> (this);
            AddRef();
            return S_OK;
        }

        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const auto remaining = --references;

        if (remaining == 0)
            delete this;

        return remaining;
    }

    HRESULT STDMETHODCALLTYPE Invoke (Args... args) override { return function (args...); }

private:
    explicit Handler (Function f) : function (std::move (f)) {}
    ~Handler() = default;

    std::atomic<ULONG> references { 1 };
    Function function;
};

using EnvironmentCreated = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCreated = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using ScriptAdded = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using ScriptRun = Handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using MessageReceived = Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using ResourceRequested = Handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;

/** Text WebView2 allocated with CoTaskMemAlloc, freed here. */
String takeCoTaskText (LPWSTR text)
{
    String result (text != nullptr ? String (text) : String());
    CoTaskMemFree (text);
    return result;
}
} // namespace

//==============================================================================
class WebBrowserComponent::NativePlatform final : public WebBrowserComponent::Platform,
                                                 private ComponentMovementWatcher
{
public:
    explicit NativePlatform (WebBrowserComponent& ownerIn)
        : ComponentMovementWatcher (&ownerIn),
          owner (ownerIn)
    {
        const auto create = environmentFactory();

        if (create == nullptr)
            return;

        const auto folder = owner.options.getWinWebView2BackendOptions().getUserDataFolder();
        const auto folderText = folder.getFullPathName();
        WeakReference<NativePlatform> weakThis (this);

        // Without a runtime this fails at once and the handler is never called: the component stays empty.
        create (nullptr, folder == File() ? nullptr : folderText.toWideCharPointer(), nullptr,
                EnvironmentCreated::make ([weakThis] (HRESULT result, ICoreWebView2Environment* created)
                                          {
                                              if (auto* platform = weakThis.get(); platform != nullptr && SUCCEEDED (result) && created != nullptr)
                                                  platform->environmentReady (created);
                                              return S_OK;
                                          }).Get());
    }

    ~NativePlatform() override
    {
        masterReference.clear();

        if (webView != nullptr && messageToken.has_value())
            webView->remove_WebMessageReceived (*messageToken);

        if (webView != nullptr && resourceToken.has_value())
            webView->remove_WebResourceRequested (*resourceToken);

        // Closing the controller ends the browser processes before the window's services stop.
        if (controller != nullptr)
            controller->Close();
    }

    void load (const String& url) override
    {
        pendingUrl = url;
        navigateWhenReady();
    }

    void evaluate (const String& script) override
    {
        if (webView != nullptr && pageScriptReady)
            succeeded ("ExecuteScript", webView->ExecuteScript (script.toWideCharPointer(),
                                                                ScriptRun::make ([] (HRESULT, LPCWSTR) { return S_OK; }).Get()));
    }

    void setBounds (juce::Rectangle<int>) override { updatePlacement(); }

private:
    //==============================================================================
    void environmentReady (ICoreWebView2Environment* created)
    {
        environment = created;
        createControllerWhenOnDesktop();
    }

    /** The controller needs the window's HWND, which exists once the component is on the desktop. */
    void createControllerWhenOnDesktop()
    {
        auto* peer = owner.getPeer();

        if (environment == nullptr || controller != nullptr || creatingController || peer == nullptr)
            return;

        creatingController = true;
        WeakReference<NativePlatform> weakThis (this);

        const auto result = environment->CreateCoreWebView2Controller (
            static_cast<HWND> (peer->getNativeHandle()),
            ControllerCreated::make ([weakThis] (HRESULT outcome, ICoreWebView2Controller* created)
                                     {
                                         auto* platform = weakThis.get();

                                         // The view went before its controller came: nothing will ever show it.
                                         if (platform == nullptr && created != nullptr)
                                             created->Close();

                                         if (platform != nullptr && succeeded ("CreateCoreWebView2Controller", outcome) && created != nullptr)
                                             platform->controllerReady (created);

                                         return S_OK;
                                     }).Get());

        if (! succeeded ("CreateCoreWebView2Controller", result))
            creatingController = false;
    }

    void controllerReady (ICoreWebView2Controller* created)
    {
        controller = created;

        if (FAILED (controller->get_CoreWebView2 (webView.ReleaseAndGetAddressOf())) || webView == nullptr)
            return;

        updatePlacement();

        // Every step is tried, so that each failure is logged; the page is loaded only once all of
        // them are in place, never without its files, its messages or window.__JUCE__.
        if (! serveResources())
            setUpFailed = true;

        if (! owner.options.getNativeIntegrationsEnabled())
        {
            pageScriptReady = true;
            navigateWhenReady();
            return;
        }

        if (! receiveMessages())
            setUpFailed = true;

        addStartupScript();
    }

    /** The first page is loaded only once the start-up script is in place, so it always runs first. */
    void addStartupScript()
    {
        WeakReference<NativePlatform> weakThis (this);
        const auto script = owner.buildInitialisationScript ("window.chrome.webview.postMessage(message);");
        const auto result = webView->AddScriptToExecuteOnDocumentCreated (
            script.toWideCharPointer(),
            ScriptAdded::make ([weakThis] (HRESULT outcome, LPCWSTR)
                               {
                                   if (auto* platform = weakThis.get())
                                       platform->startupScriptAdded (outcome);
                                   return S_OK;
                               }).Get());

        if (! succeeded ("AddScriptToExecuteOnDocumentCreated", result))
            setUpFailed = true;
    }

    void startupScriptAdded (HRESULT outcome)
    {
        if (! succeeded ("AddScriptToExecuteOnDocumentCreated", outcome))
        {
            setUpFailed = true;
            return;
        }

        pageScriptReady = true;
        navigateWhenReady();
    }

    void navigateWhenReady()
    {
        if (webView == nullptr || ! pageScriptReady || setUpFailed || pendingUrl.isEmpty())
            return;

        succeeded ("Navigate", webView->Navigate (pendingUrl.toWideCharPointer()));
        pendingUrl.clear();
    }

    //==============================================================================
    bool serveResources()
    {
        WeakReference<NativePlatform> weakThis (this);
        const auto filtered = succeeded ("AddWebResourceRequestedFilter",
                                         webView->AddWebResourceRequestedFilter (resourceFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
        EventRegistrationToken token {};
        const auto registered = succeeded ("add_WebResourceRequested",
                                           webView->add_WebResourceRequested (ResourceRequested::make ([weakThis] (ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args)
                                                                                                       {
                                                                                                           if (auto* platform = weakThis.get())
                                                                                                               platform->answerResourceRequest (*args);
                                                                                                           return S_OK;
                                                                                                       }).Get(),
                                                                              &token));
        if (registered)
            resourceToken = token;

        return filtered && registered;
    }

    void answerResourceRequest (ICoreWebView2WebResourceRequestedEventArgs& args)
    {
        ComPtr<ICoreWebView2WebResourceRequest> request;
        LPWSTR uri = nullptr;

        if (FAILED (args.get_Request (request.ReleaseAndGetAddressOf())) || FAILED (request->get_Uri (&uri)))
            return;

        const auto path = resourcePathOfAddress (takeCoTaskText (uri));
        const auto resource = path.has_value() ? owner.serveResourceForPath (*path) : std::nullopt;
        ComPtr<IStream> body;
        ComPtr<ICoreWebView2WebResourceResponse> response;

        if (resource.has_value())
        {
            const auto size = (UINT) jmin (resource->data.size(), (size_t) std::numeric_limits<UINT>::max());
            body = adopt (SHCreateMemStream (reinterpret_cast<const BYTE*> (resource->data.data()), size));
        }

        // Nothing found is answered here too: such an address must not go on to the network.
        const auto found = body != nullptr;
        const auto headers = found ? "Content-Type: " + resource->mimeType : String();

        if (SUCCEEDED (environment->CreateWebResourceResponse (body.Get(), found ? 200 : 404, found ? L"OK" : L"Not Found",
                                                               headers.toWideCharPointer(),
                                                               response.ReleaseAndGetAddressOf())))
            args.put_Response (response.Get());
    }

    bool receiveMessages()
    {
        WeakReference<NativePlatform> weakThis (this);
        EventRegistrationToken token {};
        const auto registered = succeeded ("add_WebMessageReceived",
                                           webView->add_WebMessageReceived (MessageReceived::make ([weakThis] (ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args)
                                                                                                   {
                                                                                                       if (auto* platform = weakThis.get())
                                                                                                           platform->receiveMessage (*args);
                                                                                                       return S_OK;
                                                                                                   }).Get(),
                                                                            &token));
        if (registered)
            messageToken = token;

        return registered;
    }

    /** Only the program's own page may call native functions: should the view ever show another
        address, its scripts get no answers. */
    void receiveMessage (ICoreWebView2WebMessageReceivedEventArgs& args)
    {
        LPWSTR source = nullptr;
        LPWSTR message = nullptr;

        if (FAILED (args.get_Source (&source)) || ! isResourceProviderAddress (takeCoTaskText (source))
            || FAILED (args.TryGetWebMessageAsString (&message)))
            return;

        owner.handleMessageFromPage (takeCoTaskText (message));
    }

    //==============================================================================
    void updatePlacement()
    {
        auto* peer = owner.getPeer();

        if (controller == nullptr || peer == nullptr)
            return;

        const auto area = (peer->getAreaCoveredBy (owner).toDouble() * peer->getPlatformScaleFactor()).toNearestInt();
        const RECT bounds { area.getX(), area.getY(), area.getRight(), area.getBottom() };
        controller->put_Bounds (bounds);
        controller->put_IsVisible (owner.isShowing() ? TRUE : FALSE);
    }

    void componentMovedOrResized (bool, bool) override { updatePlacement(); }
    void componentVisibilityChanged() override { updatePlacement(); }

    /** WebView2 places its pop-ups and accessibility tree by the window's place on the screen, which
        it does not follow by itself; moving the window does not move the view inside it. */
    void componentMovedOrResized (Component& moved, bool wasMoved, bool wasResized) override
    {
        ComponentMovementWatcher::componentMovedOrResized (moved, wasMoved, wasResized);

        if (wasMoved && moved.isOnDesktop() && moved.isParentOf (&owner) && controller != nullptr)
            controller->NotifyParentWindowPositionChanged();
    }

    void componentPeerChanged() override
    {
        createControllerWhenOnDesktop();
        updatePlacement();
    }

    using ComponentMovementWatcher::componentVisibilityChanged;

    WebBrowserComponent& owner;
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webView;
    std::optional<EventRegistrationToken> messageToken, resourceToken;
    bool creatingController = false;
    bool pageScriptReady = false;
    bool setUpFailed = false;   // a step the page needs failed: it is not loaded
    String pendingUrl;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NativePlatform)
};

//==============================================================================
std::unique_ptr<WebBrowserComponent::Platform> WebBrowserComponent::createPlatform (WebBrowserComponent& owner)
{
    return std::make_unique<NativePlatform> (owner);
}
} // namespace juce8
