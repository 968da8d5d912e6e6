#pragma once

#include "app/JuceGui.h"

/** The services of the catalogue and installation subsystem, owned by the main window for its whole
    life. Members are built top to bottom and destroyed bottom to top, which is the tear-down order
    (each service's destructor keeps its own time limit). The native functions, the UI state and the
    install rules reach the services only through here, on the message thread. */
struct ManagerController
{
    ManagerController();
    ~ManagerController();

    ManagerController (const ManagerController&) = delete;
    ManagerController& operator= (const ManagerController&) = delete;
};
