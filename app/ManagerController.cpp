#include "app/ManagerController.h"

ManagerController::ManagerController() = default;
ManagerController::~ManagerController() = default;
