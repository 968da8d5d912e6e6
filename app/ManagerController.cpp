#include "app/ManagerController.h"

#include "services/Uninstall.h"

ManagerController::ManagerController (const dock::DownloadHost& host)
    : releaseIndex (host),
      installer (host),
      uninstallPool (dock::makeUninstallPool())
{
    dock::loadDismissedNotices (dismissedNotices);
}

ManagerController::~ManagerController()
{
    // Runs before any member goes: the pool stops here, within its own limit, ahead of the services
    // declared above it (dropping the dismissed-notice list, which writes nothing, may come either side).
    dock::deleteUninstallPool (uninstallPool);
}
