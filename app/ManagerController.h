#pragma once

#include "app/JuceGui.h"
#include "services/DismissedNoticeStore.h"
#include "services/Installer.h"
#include "services/ReleaseIndex.h"
#include "services/SelfUpdater.h"

#include <memory>

/** The services of the catalogue and installation subsystem, owned by the main window for its whole
    life. Members are built top to bottom and destroyed bottom to top, which is the tear-down order;
    each service keeps its own time limit when it stops. The native functions, the UI state and the
    product fetch rules reach the services only through here, on the message thread. */
struct ManagerController
{
    /** The services, aimed at the given download host (the compiled-in one in the shipped program;
        tests hand in a local one). */
    explicit ManagerController (const dock::DownloadHost& host = dock::compiledInDownloadHost());
    ~ManagerController();

    /** The catalogue client with its one worker "vanto-registry"; its jobs are removed with a
        5,000 ms limit at tear-down. */
    dock::ReleaseIndex releaseIndex;

    /** The installer thread "vanto-installer", not started until a job comes; stopped with 15,000 ms. */
    dock::Installer installer;

    /** The manager's own update, driven through the installer; its poll timer stops at tear-down. */
    dock::SelfUpdater selfUpdater { installer };

    /** One thread named "vanto-uninstall"; stopped with a 30,000 ms limit for a running job. */
    std::unique_ptr<juce8::ThreadPool> uninstallPool;

    /** The dismissed notice ids from "dismissed-notices.json"; nothing is written at tear-down. */
    dock::DismissedNoticeStore dismissedNotices;

    ManagerController (const ManagerController&) = delete;
    ManagerController& operator= (const ManagerController&) = delete;
};
