#pragma once

#include "ui/common/uCommandHost.h"

// The locksmith's own settings: language, folder for projects, business details for the
// reports, defaults for new jobs.
TCommandBody SetupLocksmithCommand();
