#pragma once
// Everything a program's windows need: forms, controls, menus, timers, the tray icon,
// message boxes, file dialogs and the application object.

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/tray.h"
#include "ui/types.h"
