/* A stand-in WebView2 runtime for the tests: a DLL named WebView2Loader.dll that PlugDock.exe loads
   in place of the SDK's loader under Wine, which has no WebView2 runtime. It exports
   CreateCoreWebView2EnvironmentWithOptions and implements, on the SDK header's C interfaces, the
   calls the program's back end makes: each call is written as one JSON line to the file named by
   PLUGDOCK_WEBVIEW2_LOG, and the runtime's side (completions, resource requests, page messages,
   minimising, restoring and moving the window) is played on the thread that created the
   environment, one step per message-loop turn, as the real runtime posts its callbacks.

   PLUGDOCK_WEBVIEW2_SCENARIO picks what is played:
     page             the page is requested (itself, a missing file, an address with a query), calls
                      native functions from the program's page and from a foreign one, the window is
                      minimised, restored and moved; then {"step":"done"}
     setup-fails      the resource filter and both event registrations fail, and the start-up
                      script is refused through its completion
     navigate-fails   Navigate fails
     late-controller  the controller arrives only once the window is being destroyed

   Every object handed out keeps one reference of the stand-in's own: at the end of the process each
   one's count is written ({"object":...,"references":N}; 1 means nobody else holds it). Handlers the
   program hands in are held while the runtime would hold them and then released; each release
   writes the count the handler answered (0 when it is gone). Served bodies are written beside the
   log as LOG.N.body. */
#define COBJMACROS
#define CINTERFACE
#include <windows.h>
#include <objidl.h>

#include <WebView2.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/*==============================================================================
  The log: one JSON object per line. */
typedef struct Text
{
    /* Heap buffer owned by the Text. It is NUL-terminated after every append and freed by
       writeLine. */
    char* data;
    /* length excludes the terminating NUL. capacity is the allocated size, which includes it. */
    size_t length, capacity;
} Text;

/* Grows by doubling from 256 until the bytes plus a terminator fit. For example, length 250 plus
   count 10 plus 1 is 261, so 256 doubles to 512. */
static void textAppend (Text* text, const char* bytes, size_t count)
{
    if (text->length + count + 1 > text->capacity)
    {
        size_t capacity = text->capacity == 0 ? 256 : text->capacity;
        while (text->length + count + 1 > capacity)
            capacity *= 2;
        text->data = (char*) realloc (text->data, capacity);
        text->capacity = capacity;
    }
    memcpy (text->data + text->length, bytes, count);
    text->length += count;
    text->data[text->length] = '\0';
}

static void textPrintf (Text* text, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start (args, format);
    int count = vsnprintf (buffer, sizeof buffer, format, args);
    va_end (args);
    if (count > 0)
        textAppend (text, buffer, (size_t) count < sizeof buffer ? (size_t) count : sizeof buffer - 1);
}

/* A JSON string of UTF-16 text (null: JSON null). */
static void textJsonString (Text* text, const wchar_t* wide)
{
    if (wide == NULL)
    {
        textAppend (text, "null", 4);
        return;
    }
    /* The first call asks for the UTF-8 size including the terminator (-1 means the input is
       null-terminated). If either conversion fails, an empty string is written instead. */
    int bytes = WideCharToMultiByte (CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
    char* utf8 = (char*) malloc (bytes > 0 ? (size_t) bytes : 1);
    if (bytes <= 0 || WideCharToMultiByte (CP_UTF8, 0, wide, -1, utf8, bytes, NULL, NULL) <= 0)
        utf8[0] = '\0';
    textAppend (text, "\"", 1);
    for (const unsigned char* c = (const unsigned char*) utf8; *c != 0; ++c)
    {
        if (*c == '"' || *c == '\\')
        {
            char escaped[2] = { '\\', (char) *c };
            textAppend (text, escaped, 2);
        }
        else if (*c < 0x20)
            textPrintf (text, "\\u%04x", *c);
        else
            textAppend (text, (const char*) c, 1);
    }
    textAppend (text, "\"", 1);
    free (utf8);
}

/* Filled from the log variable when the environment is created. While it is empty, lines are still
   built and then discarded. */
static wchar_t logPath[MAX_PATH];
static HANDLE logFile = INVALID_HANDLE_VALUE;

static void writeLine (Text* line)
{
    /* The log is opened on the first line written, in append mode with full sharing, so the test
       can read it while this DLL is still loaded. */
    if (logFile == INVALID_HANDLE_VALUE && logPath[0] != 0)
        logFile = CreateFileW (logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    /* Each builder opens its line with '{' and writeLine closes it here, so callers must not add
       the closing brace themselves. */
    textAppend (line, "}\n", 2);
    if (logFile != INVALID_HANDLE_VALUE)
    {
        DWORD written = 0;
        WriteFile (logFile, line->data, (DWORD) line->length, &written, NULL);
    }
    /* The line is consumed: its buffer is freed and reset even when nothing could be written. */
    free (line->data);
    line->data = NULL;
    line->length = line->capacity = 0;
}

/* {"call":NAME} followed by what the caller adds, then written. */
static Text callLine (const char* name)
{
    /* Returned by value with the object still open, so callers can append fields before writeLine
       closes and frees it. */
    Text line = { 0 };
    textPrintf (&line, "{\"call\":\"%s\"", name);
    return line;
}

static void logCall (const char* name)
{
    Text line = callLine (name);
    writeLine (&line);
}

static void logStep (const char* step)
{
    Text line = { 0 };
    textPrintf (&line, "{\"step\":\"%s\"", step);
    writeLine (&line);
}

/*==============================================================================
  The scenario. */
static char scenario[32];

static BOOL playing (const char* name)
{
    /* Names are matched exactly. An unset or unknown scenario matches none of the names checked in
       this file, so nothing fails and no page steps are played. */
    return strcmp (scenario, name) == 0;
}

static BOOL fails (const char* call)
{
    /* In setup-fails only these three calls fail. The start-up script fails separately, through
       the result its completion reports. */
    return playing ("setup-fails") && (strcmp (call, "AddWebResourceRequestedFilter") == 0
                                       || strcmp (call, "add_WebResourceRequested") == 0
                                       || strcmp (call, "add_WebMessageReceived") == 0);
}

static wchar_t* coTaskCopy (const wchar_t* text)
{
    /* Copies the text with the COM task allocator, so the program frees it with CoTaskMemFree, as
       the WebView2 string getters require. Returns NULL if the allocation fails. */
    size_t bytes = (wcslen (text) + 1) * sizeof (wchar_t);
    wchar_t* copy = (wchar_t*) CoTaskMemAlloc (bytes);
    if (copy != NULL)
        memcpy (copy, text, bytes);
    return copy;
}

/*==============================================================================
  Objects handed out. Each starts with its interface's vtable pointer; every method the back end is
  not expected to call is a stub that writes {"call":"unexpected",...} and answers E_NOTIMPL. */
typedef struct Object
{
    /* Must stay first. The interface pointer handed out is the Object pointer itself, so the
       caller reads the vtable from offset 0. For the same reason, every larger struct puts an
       Object first. */
    void* lpVtbl;
    /* Starts at 1 for the DLL's own reference, which is never given back. A count of 1 at exit
       therefore means the program released everything it took. */
    LONG references;
    const char* kind;
    int id;
    BOOL closed;               /* the controller after Close */
    struct Object* next;       /* every object, for the count at the end */
} Object;

/* Head of a singly linked list of every object, newest first, which DllMain walks at process
   detach. */
static Object* objects;
/* Running counter that gives each object a distinct id, starting at 1. */
static int objectCount;

static void* newObject (size_t size, void* vtable, const char* kind)
{
    /* size is the whole derived struct, and calloc zeroes it, so its extra fields start empty.
       Objects are never freed. */
    Object* object = (Object*) calloc (1, size);
    object->lpVtbl = vtable;
    object->references = 1;    /* the stand-in's own */
    object->kind = kind;
    object->id = ++objectCount;
    object->next = objects;
    objects = object;
    return object;
}

/* The object with one more reference, for the caller. */
static void* handOut (void* object)
{
    /* Adds the reference the caller receives, on top of the DLL's own, so whatever a getter
       returns must be released by the program. */
    InterlockedIncrement (&((Object*) object)->references);
    return object;
}

static ULONG STDMETHODCALLTYPE objectAddRef (Object* self)
{
    return (ULONG) InterlockedIncrement (&self->references);
}

static ULONG STDMETHODCALLTYPE objectRelease (Object* self)
{
    LONG remaining = InterlockedDecrement (&self->references);
    /* Reaching zero or below means the program also released the DLL's own reference. Objects are
       never freed, so this is logged as overReleased and the count keeps falling. The answer is
       clamped to 0. */
    if (remaining <= 0)
    {
        Text line = { 0 };
        textPrintf (&line, "{\"overReleased\":\"%s\",\"id\":%d", self->kind, self->id);
        writeLine (&line);
    }
    return (ULONG) (remaining < 0 ? 0 : remaining);
}

static HRESULT STDMETHODCALLTYPE objectQueryInterface (Object* self, REFIID iid, void** result)
{
    if (result == NULL)
        return E_POINTER;
    /* Only IUnknown is answered. Any other interface is logged with the object's kind and refused,
       so a query the program makes shows up in the log. */
    if (IsEqualIID (iid, &IID_IUnknown))
    {
        *result = handOut (self);
        return S_OK;
    }
    *result = NULL;
    Text line = callLine ("QueryInterface");
    textPrintf (&line, ",\"object\":\"%s\"", self->kind);
    writeLine (&line);
    return E_NOINTERFACE;
}

static void unexpectedCall (Object* self, int slot)
{
    Text line = callLine ("unexpected");
    textPrintf (&line, ",\"object\":\"%s\",\"slot\":%d", self->kind, slot);
    writeLine (&line);
}

/* Each stub takes only self and logs the number pasted into its name. For example, STUB(23)
   defines stub23, which logs slot 23. */
#define STUB(n) static HRESULT STDMETHODCALLTYPE stub##n (Object* self) { unexpectedCall (self, n); return E_NOTIMPL; }
#define STUBS8(n) STUB(n##0) STUB(n##1) STUB(n##2) STUB(n##3) STUB(n##4) STUB(n##5) STUB(n##6) STUB(n##7)
/* Nine groups of eight give 72 stubs, named stub10 to stub17, then stub20 to stub27, and so on up
   to stub97. */
STUBS8 (1) STUBS8 (2) STUBS8 (3) STUBS8 (4) STUBS8 (5) STUBS8 (6) STUBS8 (7) STUBS8 (8) STUBS8 (9)
#define STUB_NAMES8(n) stub##n##0, stub##n##1, stub##n##2, stub##n##3, stub##n##4, stub##n##5, stub##n##6, stub##n##7
typedef HRESULT (STDMETHODCALLTYPE* Stub) (Object*);
/* Entry i is the stub that logs (i/8+1)*10 + i%8. For example, vtable index 11 holds stub23, so an
   unexpected call there is logged as slot 23. */
static const Stub stubs[] = { STUB_NAMES8 (1), STUB_NAMES8 (2), STUB_NAMES8 (3), STUB_NAMES8 (4), STUB_NAMES8 (5),
                              STUB_NAMES8 (6), STUB_NAMES8 (7), STUB_NAMES8 (8), STUB_NAMES8 (9) };

/* A vtable of stubs (slot numbers as listed in the header, counting from 0) with IUnknown in place. */
static void fillVtable (void* vtable, size_t size)
{
    void** slots = (void**) vtable;
    size_t count = size / sizeof (void*);
    /* A vtable with more slots than there are stubs aborts the process rather than leave any slot
       unset. */
    if (count > sizeof stubs / sizeof stubs[0])
        abort();
    for (size_t i = 0; i < count; ++i)
        slots[i] = (void*) stubs[i];
    /* The first three slots of every COM vtable belong to IUnknown, so they are set after the stub
       fill. setUpVtables then puts the implemented methods over their stubs. */
    slots[0] = (void*) objectQueryInterface;
    slots[1] = (void*) objectAddRef;
    slots[2] = (void*) objectRelease;
}

/*==============================================================================
  Handlers the program hands in: held while in use, then released with the count written. */
static void releaseHandler (const char* what, IUnknown* handler)
{
    /* Gives back the one reference taken when the handler was held, so it must be called exactly
       once for each hold. */
    ULONG remaining = handler->lpVtbl->Release (handler);
    Text line = { 0 };
    textPrintf (&line, "{\"released\":\"%s\",\"remaining\":%lu", what, remaining);
    writeLine (&line);
}

/*==============================================================================
  The message-loop steps: one queued action per turn (a thread timer), as the runtime posts. */
typedef void (*Action) (void* context);

typedef struct Step
{
    Action action;
    void* context;
    struct Step* next;
} Step;

static Step* firstStep;
static Step* lastStep;

static void CALLBACK runNextStep (HWND window, UINT message, UINT_PTR timer, DWORD time)
{
    (void) window;
    (void) message;
    (void) time;
    /* Each post creates its own one-shot thread timer, so it is killed here to make it fire only
       once. Each firing runs one step, so N posts give N message-loop turns. */
    KillTimer (NULL, timer);
    Step* step = firstStep;
    if (step == NULL)
        return;
    /* The step is unlinked before its action runs, because the action may post further steps onto
       the same queue. */
    firstStep = step->next;
    if (firstStep == NULL)
        lastStep = NULL;
    step->action (step->context);
    free (step);
}

static void post (Action action, void* context)
{
    Step* step = (Step*) calloc (1, sizeof (Step));
    step->action = action;
    step->context = context;
    if (lastStep != NULL)
        lastStep->next = step;
    else
        firstStep = step;
    lastStep = step;
    /* A timer with no window belongs to the calling thread, so steps run only on the thread that
       posted them and only while that thread pumps messages. */
    SetTimer (NULL, 0, 0, runNextStep);
}

/*==============================================================================
  Resource requests and responses. */
typedef struct Response
{
    Object base;
    /* Has its own reference, taken in CreateWebResourceResponse. consumeBody reads the stream and
       releases that reference. */
    IStream* content;
    int status;
    /* Truncated copies. wcsncpy stops one element short and calloc zeroed the struct, so the last
       element keeps them terminated. */
    wchar_t reason[64];
    wchar_t headers[512];
} Response;

typedef struct Request
{
    Object base;
    wchar_t uri[512];
} Request;

typedef struct ResourceRequestedArgs
{
    Object base;
    /* The DLL holds the reference on request. response holds the extra reference that put_Response
       takes. */
    Request* request;
    Response* response;
    /* DOCUMENT only for the page's own root address, OTHER for every other address. */
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
} ResourceRequestedArgs;

static ICoreWebView2WebResourceResponseVtbl responseVtbl;
static ICoreWebView2WebResourceRequestVtbl requestVtbl;
static ICoreWebView2WebResourceRequestedEventArgsVtbl resourceArgsVtbl;

static HRESULT STDMETHODCALLTYPE requestGetUri (ICoreWebView2WebResourceRequest* self, LPWSTR* uri)
{
    *uri = coTaskCopy (((Request*) self)->uri);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE argsGetRequest (ICoreWebView2WebResourceRequestedEventArgs* self,
                                                 ICoreWebView2WebResourceRequest** request)
{
    *request = (ICoreWebView2WebResourceRequest*) handOut (((ResourceRequestedArgs*) self)->request);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE argsPutResponse (ICoreWebView2WebResourceRequestedEventArgs* self,
                                                  ICoreWebView2WebResourceResponse* response)
{
    ResourceRequestedArgs* args = (ResourceRequestedArgs*) self;
    /* The new response gets its reference before the old one is released, so putting the same
       response twice never drops it to zero in between. NULL clears the held response. */
    if (response != NULL)
        ICoreWebView2WebResourceResponse_AddRef (response);
    if (args->response != NULL)
        ICoreWebView2WebResourceResponse_Release ((ICoreWebView2WebResourceResponse*) args->response);
    args->response = (Response*) response;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE argsGetResourceContext (ICoreWebView2WebResourceRequestedEventArgs* self,
                                                         COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context)
{
    *context = ((ResourceRequestedArgs*) self)->context;
    return S_OK;
}

/* Numbers served bodies 1, 2, 3 and so on across the process, giving each its own file name. */
static int bodyCount;

/* Writes the body to LOG.N.body and adds "body" and "bytes" to the line; releases the stream, as
   the runtime does once it has read it, with the count the stream answered. */
static void consumeBody (Text* line, Response* response)
{
    if (response->content == NULL)
    {
        textAppend (line, ",\"body\":null", 12);
        return;
    }

    wchar_t path[MAX_PATH + 32];
    /* The same number goes into the log line below, which is how the test finds the body file. */
    swprintf (path, sizeof path / sizeof path[0], L"%ls.%d.body", logPath, ++bodyCount);
    HANDLE file = CreateFileW (path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    LARGE_INTEGER start = { 0 };
    /* Reads from the start, whatever position the stream was left at. */
    IStream_Seek (response->content, start, STREAM_SEEK_SET, NULL);
    unsigned long long total = 0;
    for (;;)
    {
        char buffer[8192];
        ULONG read = 0;
        /* Stops on a failed read, or on a read of zero bytes, which marks the end. */
        if (FAILED (IStream_Read (response->content, buffer, sizeof buffer, &read)) || read == 0)
            break;
        DWORD written = 0;
        WriteFile (file, buffer, read, &written, NULL);
        total += read;
    }
    CloseHandle (file);
    /* Drops the response's reference on the stream. The answer, logged as streamRemaining, is 0
       only if the program kept no reference of its own. */
    ULONG remaining = IStream_Release (response->content);
    response->content = NULL;
    textPrintf (line, ",\"body\":\"%d\",\"bytes\":%llu,\"streamRemaining\":%lu", bodyCount, total, remaining);
}

/*==============================================================================
  Page messages. */
typedef struct MessageArgs
{
    Object base;
    /* Fixed-size truncated copies, zeroed by calloc so they stay terminated. */
    wchar_t source[256];
    wchar_t message[1024];
} MessageArgs;

static ICoreWebView2WebMessageReceivedEventArgsVtbl messageArgsVtbl;

static HRESULT STDMETHODCALLTYPE messageGetSource (ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* source)
{
    *source = coTaskCopy (((MessageArgs*) self)->source);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE messageTryGetString (ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* message)
{
    *message = coTaskCopy (((MessageArgs*) self)->message);
    return S_OK;
}

/*==============================================================================
  The web view, the controller and the environment. */
typedef struct WebView
{
    Object base;
    /* Each handler has one reference, taken by its add_ method and given back by its remove_
       method. A handler still set at exit is logged as never removed. */
    ICoreWebView2WebMessageReceivedEventHandler* messageHandler;
    ICoreWebView2WebResourceRequestedEventHandler* resourceHandler;
    /* The tokens handed out for the current registrations. remove_ with any other value is
       refused. */
    INT64 messageToken, resourceToken;
} WebView;

typedef struct Controller
{
    Object base;
    WebView* webView;
    /* The window the controller was created for. The page scenario minimises, restores and moves
       it. */
    HWND parent;
} Controller;

typedef struct Environment
{
    Object base;
} Environment;

static ICoreWebView2Vtbl webViewVtbl;
static ICoreWebView2ControllerVtbl controllerVtbl;
static ICoreWebView2EnvironmentVtbl environmentVtbl;

/* The single environment of the process. While it is set, another creation call is refused. */
static Environment* environment;
/* The most recently created controller. Raised events and noteIfClosed both go through it. */
static Controller* controller;
/* Registration tokens start at 100 and rise by one. Both event kinds share the counter, so their
   tokens never collide. */
static INT64 nextToken = 100;

/* A call on the web view or the controller once the controller is closed is a fault of the caller. */
static void noteIfClosed (Text* line)
{
    /* Checks the current controller, not the object that was called, so a call on the web view is
       also marked once its controller is closed. */
    if (controller != NULL && controller->base.closed)
        textAppend (line, ",\"afterClose\":true", 18);
}

static void logWebViewCall (const char* name, const char* key, const wchar_t* value, HRESULT answer)
{
    Text line = callLine (name);
    if (key != NULL)
    {
        textPrintf (&line, ",\"%s\":", key);
        textJsonString (&line, value);
    }
    /* Only failures add an answer field, so an S_OK call's line carries no answer. */
    if (answer != S_OK)
        textPrintf (&line, ",\"answer\":\"0x%08lX\"", (unsigned long) answer);
    noteIfClosed (&line);
    writeLine (&line);
}

/* One resource request raised on the web view: the handler answers it, then the response is read. */
static void raiseResourceRequest (void* uriText)
{
    const wchar_t* uri = (const wchar_t*) uriText;
    /* Events go to the web view of the current controller. */
    WebView* view = controller->webView;
    /* Neither the args nor the request is freed. Both stay in the object list, so their counts are
       reported at exit. */
    ResourceRequestedArgs* args = newObject (sizeof (ResourceRequestedArgs), &resourceArgsVtbl, "WebResourceRequestedEventArgs");
    args->request = newObject (sizeof (Request), &requestVtbl, "WebResourceRequest");
    wcsncpy (args->request->uri, uri, sizeof args->request->uri / sizeof (wchar_t) - 1);
    args->context = wcscmp (uri, L"https://juce.backend/") == 0 ? COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT
                                                                 : COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;

    /* Without a registered handler no response is set, and the line records a null response. */
    if (view->resourceHandler != NULL)
        ICoreWebView2WebResourceRequestedEventHandler_Invoke (view->resourceHandler, (ICoreWebView2*) view,
                                                               (ICoreWebView2WebResourceRequestedEventArgs*) args);

    Text line = { 0 };
    textAppend (&line, "{\"event\":\"WebResourceRequested\",\"uri\":", 38);
    textJsonString (&line, uri);
    /* The response is read only after Invoke returns, so the handler must call put_Response before
       returning for it to be seen. */
    Response* response = args->response;
    if (response == NULL)
        textAppend (&line, ",\"response\":null", 16);
    else
    {
        textPrintf (&line, ",\"status\":%d,\"reason\":", response->status);
        textJsonString (&line, response->reason);
        textAppend (&line, ",\"headers\":", 11);
        textJsonString (&line, response->headers);
        consumeBody (&line, response);
        /* Releases the reference put_Response took, as a runtime lets go of a response once it has
           been served. */
        argsPutResponse ((ICoreWebView2WebResourceRequestedEventArgs*) args, NULL);
    }
    writeLine (&line);
}

static void raiseMessage (const wchar_t* source, const wchar_t* message)
{
    WebView* view = controller->webView;
    MessageArgs* args = newObject (sizeof (MessageArgs), &messageArgsVtbl, "WebMessageReceivedEventArgs");
    wcsncpy (args->source, source, sizeof args->source / sizeof (wchar_t) - 1);
    wcsncpy (args->message, message, sizeof args->message / sizeof (wchar_t) - 1);

    /* The message is logged before the handler runs, so anything the handler calls, such as
       ExecuteScript, follows it in the log. */
    Text line = { 0 };
    textAppend (&line, "{\"event\":\"WebMessageReceived\",\"source\":", 39);
    textJsonString (&line, source);
    textAppend (&line, ",\"message\":", 11);
    textJsonString (&line, message);
    writeLine (&line);

    if (view->messageHandler != NULL)
        ICoreWebView2WebMessageReceivedEventHandler_Invoke (view->messageHandler, (ICoreWebView2*) view,
                                                             (ICoreWebView2WebMessageReceivedEventArgs*) args);
}

/*------------------------------------------------------------------------------
  The page scenario, one step after the other. */
static void playPageStep (void* stepNumber);

static void nextPageStep (int number)
{
    /* The step number travels in the context pointer itself, so passing it needs no allocation. */
    post (playPageStep, (void*) (INT_PTR) number);
}

static void playPageStep (void* stepNumber)
{
    const int number = (int) (INT_PTR) stepNumber;
    /* The controller's parent window, which steps 6 to 8 act on. */
    HWND window = controller->parent;
    RECT area;

    switch (number)
    {
        /* Steps 0 to 2 ask for the document root, a missing file and an address with a query, each
           on its own message-loop turn. */
        case 0: raiseResourceRequest (L"https://juce.backend/"); break;
        case 1: raiseResourceRequest (L"https://juce.backend/no-such-file.js"); break;
        case 2: raiseResourceRequest (L"https://juce.backend/vanto-logo.svg?v=123"); break;
        case 3:
            /* Steps 3 and 5 come from the page's own origin and step 4 from a foreign one, so the
               log shows how the program treats each origin. */
            raiseMessage (L"https://juce.backend/",
                          L"{\"eventId\":\"__juce__invoke\",\"payload\":{\"name\":\"getPluginVersion\",\"params\":[],\"resultId\":1}}");
            break;
        case 4:
            raiseMessage (L"https://elsewhere.example/",
                          L"{\"eventId\":\"__juce__invoke\",\"payload\":{\"name\":\"getPluginVersion\",\"params\":[],\"resultId\":2}}");
            break;
        case 5:
            raiseMessage (L"https://juce.backend/index.html",
                          L"{\"eventId\":\"__juce__invoke\",\"payload\":{\"name\":\"getUiSettings\",\"params\":[],\"resultId\":3}}");
            break;
        case 6:
            logStep ("minimise");
            SendMessageW (window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case 7:
            logStep ("restore");
            SendMessageW (window, WM_SYSCOMMAND, SC_RESTORE, 0);
            break;
        case 8:
            logStep ("move");
            GetWindowRect (window, &area);
            /* Moves the window 40 pixels right and 30 down without resizing it, so the log shows
               whether the program reports the move through NotifyParentWindowPositionChanged. */
            SetWindowPos (window, NULL, area.left + 40, area.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        default:
            /* No further step is posted after done, which ends the scenario. */
            logStep ("done");
            return;
    }
    nextPageStep (number + 1);
}

/*------------------------------------------------------------------------------
  ICoreWebView2 */
static HRESULT STDMETHODCALLTYPE webViewNavigate (ICoreWebView2* self, LPCWSTR uri)
{
    (void) self;
    /* Only a successful Navigate in the page scenario starts the page steps, at step 0. */
    const HRESULT answer = playing ("navigate-fails") ? E_FAIL : S_OK;
    logWebViewCall ("Navigate", "uri", uri, answer);
    if (answer == S_OK && playing ("page"))
        nextPageStep (0);
    return answer;
}

typedef struct Completion
{
    const char* what;
    IUnknown* handler;
    HRESULT result;
} Completion;

static Completion* holdCompletion (const char* what, void* handler, HRESULT result)
{
    Completion* completion = (Completion*) calloc (1, sizeof (Completion));
    completion->what = what;
    completion->handler = (IUnknown*) handler;
    completion->result = result;
    /* Takes a reference on the handler. The completion's action gives it back through
       releaseHandler once it has invoked the handler. */
    completion->handler->lpVtbl->AddRef (completion->handler);
    return completion;
}

static void completeScriptRun (void* context)
{
    Completion* completion = (Completion*) context;
    /* Always answers success, with the JSON text null as the result, whatever the script was. */
    ICoreWebView2ExecuteScriptCompletedHandler_Invoke ((ICoreWebView2ExecuteScriptCompletedHandler*) completion->handler,
                                                       S_OK, L"null");
    releaseHandler (completion->what, completion->handler);
    free (completion);
}

static HRESULT STDMETHODCALLTYPE webViewExecuteScript (ICoreWebView2* self, LPCWSTR script,
                                                       ICoreWebView2ExecuteScriptCompletedHandler* handler)
{
    (void) self;
    logWebViewCall ("ExecuteScript", "script", script, S_OK);
    if (handler != NULL)
        post (completeScriptRun, holdCompletion ("ExecuteScriptCompletedHandler", handler, S_OK));
    return S_OK;
}

static void completeScriptAdded (void* context)
{
    Completion* completion = (Completion*) context;
    Text line = { 0 };
    textPrintf (&line, "{\"event\":\"AddScriptToExecuteOnDocumentCreatedCompleted\",\"errorCode\":\"0x%08lX\"",
                (unsigned long) completion->result);
    writeLine (&line);
    /* A failed result comes with a NULL id, and a successful one with the script id. */
    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler_Invoke (
        (ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) completion->handler,
        completion->result, SUCCEEDED (completion->result) ? L"script-1" : NULL);
    releaseHandler (completion->what, completion->handler);
    free (completion);
}

static HRESULT STDMETHODCALLTYPE webViewAddScript (ICoreWebView2* self, LPCWSTR script,
                                                   ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler)
{
    (void) self;
    logWebViewCall ("AddScriptToExecuteOnDocumentCreated", "script", script, S_OK);
    if (handler != NULL)
        post (completeScriptAdded, holdCompletion ("AddScriptToExecuteOnDocumentCreatedCompletedHandler", handler,
                                                   playing ("setup-fails") ? E_FAIL : S_OK));
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE webViewAddMessageHandler (ICoreWebView2* self, ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           EventRegistrationToken* token)
{
    WebView* view = (WebView*) self;
    /* A failed registration takes no reference and sets no token, so the program has nothing to
       remove. */
    if (fails ("add_WebMessageReceived"))
    {
        logWebViewCall ("add_WebMessageReceived", NULL, NULL, E_FAIL);
        return E_FAIL;
    }
    ICoreWebView2WebMessageReceivedEventHandler_AddRef (handler);
    view->messageHandler = handler;
    /* The token goes both to the caller's out value and onto the view, so a later remove_ can be
       matched against it. */
    view->messageToken = token->value = nextToken++;
    Text line = callLine ("add_WebMessageReceived");
    textPrintf (&line, ",\"token\":%lld", (long long) token->value);
    writeLine (&line);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE webViewRemoveMessageHandler (ICoreWebView2* self, EventRegistrationToken token)
{
    WebView* view = (WebView*) self;
    Text line = callLine ("remove_WebMessageReceived");
    textPrintf (&line, ",\"token\":%lld", (long long) token.value);
    noteIfClosed (&line);
    writeLine (&line);
    /* A mismatched or repeated remove is logged and then refused. A double removal therefore shows
       as two lines but only one release. */
    if (view->messageHandler == NULL || token.value != view->messageToken)
        return E_INVALIDARG;
    ICoreWebView2WebMessageReceivedEventHandler* handler = view->messageHandler;
    view->messageHandler = NULL;
    releaseHandler ("WebMessageReceivedEventHandler", (IUnknown*) handler);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE webViewAddResourceHandler (ICoreWebView2* self, ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                            EventRegistrationToken* token)
{
    WebView* view = (WebView*) self;
    if (fails ("add_WebResourceRequested"))
    {
        logWebViewCall ("add_WebResourceRequested", NULL, NULL, E_FAIL);
        return E_FAIL;
    }
    ICoreWebView2WebResourceRequestedEventHandler_AddRef (handler);
    view->resourceHandler = handler;
    view->resourceToken = token->value = nextToken++;
    Text line = callLine ("add_WebResourceRequested");
    textPrintf (&line, ",\"token\":%lld", (long long) token->value);
    writeLine (&line);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE webViewRemoveResourceHandler (ICoreWebView2* self, EventRegistrationToken token)
{
    WebView* view = (WebView*) self;
    Text line = callLine ("remove_WebResourceRequested");
    textPrintf (&line, ",\"token\":%lld", (long long) token.value);
    noteIfClosed (&line);
    writeLine (&line);
    if (view->resourceHandler == NULL || token.value != view->resourceToken)
        return E_INVALIDARG;
    ICoreWebView2WebResourceRequestedEventHandler* handler = view->resourceHandler;
    view->resourceHandler = NULL;
    releaseHandler ("WebResourceRequestedEventHandler", (IUnknown*) handler);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE webViewAddFilter (ICoreWebView2* self, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
{
    (void) self;
    const HRESULT answer = fails ("AddWebResourceRequestedFilter") ? E_FAIL : S_OK;
    Text line = callLine ("AddWebResourceRequestedFilter");
    textAppend (&line, ",\"uri\":", 7);
    textJsonString (&line, uri);
    textPrintf (&line, ",\"context\":%d", (int) context);
    if (answer != S_OK)
        textPrintf (&line, ",\"answer\":\"0x%08lX\"", (unsigned long) answer);
    writeLine (&line);
    return answer;
}

/*------------------------------------------------------------------------------
  ICoreWebView2Controller */
static HRESULT STDMETHODCALLTYPE controllerPutIsVisible (ICoreWebView2Controller* self, BOOL visible)
{
    (void) self;
    Text line = callLine ("put_IsVisible");
    textPrintf (&line, ",\"visible\":%s", visible ? "true" : "false");
    noteIfClosed (&line);
    writeLine (&line);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE controllerPutBounds (ICoreWebView2Controller* self, RECT bounds)
{
    (void) self;
    Text line = callLine ("put_Bounds");
    textPrintf (&line, ",\"bounds\":[%ld,%ld,%ld,%ld]", bounds.left, bounds.top, bounds.right, bounds.bottom);
    noteIfClosed (&line);
    writeLine (&line);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE controllerNotifyMoved (ICoreWebView2Controller* self)
{
    (void) self;
    Text line = callLine ("NotifyParentWindowPositionChanged");
    noteIfClosed (&line);
    writeLine (&line);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE controllerClose (ICoreWebView2Controller* self)
{
    Controller* closing = (Controller*) self;
    Text line = callLine ("Close");
    textPrintf (&line, ",\"controller\":%d", closing->base.id);
    /* Close may be called more than once. A repeat is marked with again, and closed stays set for
       noteIfClosed. */
    if (closing->base.closed)
        textAppend (&line, ",\"again\":true", 13);
    writeLine (&line);
    closing->base.closed = TRUE;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE controllerGetWebView (ICoreWebView2Controller* self, ICoreWebView2** view)
{
    *view = (ICoreWebView2*) handOut (((Controller*) self)->webView);
    return S_OK;
}

/*------------------------------------------------------------------------------
  ICoreWebView2Environment */
static Controller* makeController (HWND parent)
{
    /* Each controller gets its own web view. Both start with only the DLL's reference until they
       are handed out. */
    Controller* made = newObject (sizeof (Controller), &controllerVtbl, "Controller");
    made->parent = parent;
    made->webView = newObject (sizeof (WebView), &webViewVtbl, "WebView");
    return made;
}

static void completeController (void* context)
{
    Completion* completion = (Completion*) context;
    Text line = { 0 };
    /* Reports the current controller, which in every scenario is the one created by the call that
       held this completion. */
    textPrintf (&line, "{\"event\":\"ControllerCompleted\",\"controller\":%d", controller->base.id);
    writeLine (&line);
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler_Invoke (
        (ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) completion->handler, S_OK,
        (ICoreWebView2Controller*) controller);
    releaseHandler (completion->what, completion->handler);
    free (completion);
}

/* The late controller: answered while the window it was made for is being destroyed. */
static WNDPROC parentProcedure;
static Completion* lateCompletion;

static LRESULT CALLBACK watchParent (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    /* WM_NCDESTROY is the last message a window receives, so the held completion is delivered
       while the window is being destroyed. The original procedure is put back first, so the call
       below and any later messages go straight to it. */
    if (message == WM_NCDESTROY)
    {
        SetWindowLongPtrW (window, GWLP_WNDPROC, (LONG_PTR) parentProcedure);
        if (lateCompletion != NULL)
        {
            logStep ("window destroyed");
            Completion* completion = lateCompletion;
            lateCompletion = NULL;
            completeController (completion);
        }
    }
    return CallWindowProcW (parentProcedure, window, message, wParam, lParam);
}

static HRESULT STDMETHODCALLTYPE environmentCreateController (ICoreWebView2Environment* self, HWND parent,
                                                              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)
{
    (void) self;
    Text line = callLine ("CreateCoreWebView2Controller");
    /* Records whether the parent was a live window at the moment the controller was asked for. */
    textPrintf (&line, ",\"parentIsWindow\":%s", IsWindow (parent) ? "true" : "false");
    writeLine (&line);

    /* Becomes the current controller in place of any earlier one. An earlier controller stays in
       the object list. */
    controller = makeController (parent);
    Completion* completion = holdCompletion ("CreateCoreWebView2ControllerCompletedHandler", handler, S_OK);

    /* In late-controller the completion is held instead of posted. The parent's window procedure
       is replaced, so the window's destruction is what delivers the completion. */
    if (playing ("late-controller"))
    {
        lateCompletion = completion;
        parentProcedure = (WNDPROC) SetWindowLongPtrW (parent, GWLP_WNDPROC, (LONG_PTR) watchParent);
    }
    else
        post (completeController, completion);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE environmentCreateResponse (ICoreWebView2Environment* self, IStream* content, int status,
                                                            LPCWSTR reason, LPCWSTR headers,
                                                            ICoreWebView2WebResourceResponse** made)
{
    (void) self;
    Response* response = newObject (sizeof (Response), &responseVtbl, "WebResourceResponse");
    /* The response takes its own reference on the stream, released when the body is consumed. A
       NULL stream is logged as a null body. */
    if (content != NULL)
        IStream_AddRef (content);
    response->content = content;
    response->status = status;
    wcsncpy (response->reason, reason != NULL ? reason : L"", sizeof response->reason / sizeof (wchar_t) - 1);
    wcsncpy (response->headers, headers != NULL ? headers : L"", sizeof response->headers / sizeof (wchar_t) - 1);
    *made = (ICoreWebView2WebResourceResponse*) handOut (response);
    return S_OK;
}

/*------------------------------------------------------------------------------
  The entry point. */
static void setUpVtables (void)
{
    /* Every vtable is first filled with logging stubs, and then the implemented methods are set by
       name. The slot order therefore comes from the SDK header's structs. */
    fillVtable (&environmentVtbl, sizeof environmentVtbl);
    environmentVtbl.CreateCoreWebView2Controller = environmentCreateController;
    environmentVtbl.CreateWebResourceResponse = environmentCreateResponse;

    fillVtable (&controllerVtbl, sizeof controllerVtbl);
    controllerVtbl.put_IsVisible = controllerPutIsVisible;
    controllerVtbl.put_Bounds = controllerPutBounds;
    controllerVtbl.NotifyParentWindowPositionChanged = controllerNotifyMoved;
    controllerVtbl.Close = controllerClose;
    controllerVtbl.get_CoreWebView2 = controllerGetWebView;

    fillVtable (&webViewVtbl, sizeof webViewVtbl);
    webViewVtbl.Navigate = webViewNavigate;
    webViewVtbl.ExecuteScript = webViewExecuteScript;
    webViewVtbl.AddScriptToExecuteOnDocumentCreated = webViewAddScript;
    webViewVtbl.add_WebMessageReceived = webViewAddMessageHandler;
    webViewVtbl.remove_WebMessageReceived = webViewRemoveMessageHandler;
    webViewVtbl.add_WebResourceRequested = webViewAddResourceHandler;
    webViewVtbl.remove_WebResourceRequested = webViewRemoveResourceHandler;
    webViewVtbl.AddWebResourceRequestedFilter = webViewAddFilter;

    fillVtable (&resourceArgsVtbl, sizeof resourceArgsVtbl);
    resourceArgsVtbl.get_Request = argsGetRequest;
    resourceArgsVtbl.put_Response = argsPutResponse;
    resourceArgsVtbl.get_ResourceContext = argsGetResourceContext;

    fillVtable (&requestVtbl, sizeof requestVtbl);
    requestVtbl.get_Uri = requestGetUri;

    /* The response is read only through its struct fields, so none of its methods are implemented. */
    fillVtable (&responseVtbl, sizeof responseVtbl);

    fillVtable (&messageArgsVtbl, sizeof messageArgsVtbl);
    messageArgsVtbl.get_Source = messageGetSource;
    messageArgsVtbl.TryGetWebMessageAsString = messageTryGetString;
}

static void completeEnvironment (void* context)
{
    Completion* completion = (Completion*) context;
    /* The step is logged before the handler runs, so every call the handler makes follows it in
       the log. */
    logStep ("environment ready");
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler_Invoke (
        (ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) completion->handler, S_OK,
        (ICoreWebView2Environment*) environment);
    releaseHandler (completion->what, completion->handler);
    free (completion);
}

__declspec (dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions (
    PCWSTR browserFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    /* Both variables are read on every call, before the checks below, so even a refused call is
       logged with the scenario. */
    GetEnvironmentVariableW (L"PLUGDOCK_WEBVIEW2_LOG", logPath, MAX_PATH);
    GetEnvironmentVariableA ("PLUGDOCK_WEBVIEW2_SCENARIO", scenario, sizeof scenario);

    Text line = callLine ("CreateCoreWebView2EnvironmentWithOptions");
    textAppend (&line, ",\"browserFolder\":", 17);
    textJsonString (&line, browserFolder);
    textAppend (&line, ",\"userDataFolder\":", 18);
    textJsonString (&line, userDataFolder);
    textPrintf (&line, ",\"options\":%s,\"scenario\":\"%s\"", options != NULL ? "true" : "false", scenario);
    writeLine (&line);

    /* A handler is required and only one environment is allowed. Both refusals happen after the
       call has been logged. */
    if (handler == NULL || environment != NULL)
        return E_INVALIDARG;

    /* Vtables are built before the first object that points at them. */
    setUpVtables();
    environment = newObject (sizeof (Environment), &environmentVtbl, "Environment");
    /* The handler is called on a later message-loop turn, never from inside this call. */
    post (completeEnvironment, holdCompletion ("CreateCoreWebView2EnvironmentCompletedHandler", handler, S_OK));
    return S_OK;
}

/* At the end of the process: what every object handed out still holds, and the handlers still held. */
BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void) instance;
    (void) reserved;
    /* Nothing is logged unless an environment was created, so a process that never asked for one
       writes no end lines. */
    if (reason != DLL_PROCESS_DETACH || environment == NULL)
        return TRUE;

    /* A handler still held at exit means its remove_ method was never called. */
    if (controller != NULL)
    {
        WebView* view = controller->webView;
        if (view->messageHandler != NULL)
            logCall ("WebMessageReceivedEventHandler never removed");
        if (view->resourceHandler != NULL)
            logCall ("WebResourceRequestedEventHandler never removed");
    }
    /* Objects are listed newest first, because newObject pushes each one onto the head of the
       list. */
    for (Object* object = objects; object != NULL; object = object->next)
    {
        Text line = { 0 };
        textPrintf (&line, "{\"object\":\"%s\",\"id\":%d,\"references\":%ld", object->kind, object->id, object->references);
        writeLine (&line);
    }
    logStep ("end");
    /* The log handle is closed only here. Every earlier line was written through it directly with
       WriteFile. */
    if (logFile != INVALID_HANDLE_VALUE)
        CloseHandle (logFile);
    return TRUE;
}
