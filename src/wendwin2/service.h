// The Windows service mode: the dispatcher, the service's main routine, its control handler and
// status reports. The application run itself comes through the shell's hooks.
#pragma once
#include <cstdint>

#include "platform/win32.h"

// Hands the process to the service control manager under the information key "service.name". Returns
// when the service has stopped, or at once when the process was not started as a service.
void win__servicedispatch();
// The service's main routine (on the service's own thread): registers the control handler, reports
// running, sets the service mode and runs the application; reports stopped when the run has ended
// or when the handler cannot be registered.
void win__servicemain(DWORD argc, LPSTR* argv);
// Control requests: stop (reports stop pending and halts; stopped follows once the run has ended),
// pause, continue, interrogate, shutdown (halts). Others do nothing.
void win__servicehandler(DWORD control);
// Stores state, exit code and wait hint, derives the accepted controls and the checkpoint, and
// reports the record. Failures ignored.
void win__servicestatus(DWORD state, DWORD exitcode, DWORD waithint);
// The last status record (for diagnostics and tests).
SERVICE_STATUS win__servicestatusrecord();
