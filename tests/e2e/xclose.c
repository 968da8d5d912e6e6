/* Asks an X window to close the way a window manager's close box does: a WM_DELETE_WINDOW
   client message. Usage: xclose WINDOW-ID (decimal or 0x hex).

   xclose --prepare makes the window-manager atoms exist on a bare X server (Xvfb started with
   -noreset), as a window manager would: JUCE only announces WM_DELETE_WINDOW when the atom exists. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main (int argc, char** argv)
{
    if (argc == 2 && strcmp (argv[1], "--prepare") == 0)
    {
        Display* display = XOpenDisplay (NULL);
        if (display == NULL)
            return 1;
        const char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" };
        for (int i = 0; i < 4; ++i)
            XInternAtom (display, names[i], False);
        XSync (display, False);
        XCloseDisplay (display);
        return 0;
    }

    if (argc != 2)
    {
        fprintf (stderr, "usage: xclose WINDOW-ID\n");
        return 2;
    }

    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "xclose: no display\n");
        return 1;
    }

    Window window = (Window) strtoul (argv[1], NULL, 0);
    XEvent event = { 0 };
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
    XCloseDisplay (display);
    return 0;
}
