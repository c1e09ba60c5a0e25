/*
 * Runs the application as a Windows service and keeps the service control manager told of its
 * state. win__servicedispatch hands over a table naming servicemainproc, which leads to
 * win__servicemain; that registers the control handler and then stays in the run hook until the
 * run ends. Control requests come in through servicehandlerproc and reach the run through the
 * hooks. Both sides report through win__servicestatus, and g_lock guards the record and the status
 * handle they share.
 */
#include "wendwin2/service.h"

#include <mutex>
#include <string>

#include "wendwin/wrappers.h"
#include "wendwin2/hooks.h"
#include "wendwin2/system.h"

namespace {
std::mutex g_lock;
SERVICE_STATUS g_status{};
SERVICE_STATUS_HANDLE g_handle = nullptr;

std::string servicename() {
  std::string name;
  win__appinfo("service.name", name);
  return name;
}

void apphalt() {
  const win__apphooks hooks = win__getapphooks();
  if (hooks.halt) hooks.halt();
}
}  // namespace

void win__servicestatus(DWORD state, DWORD exitcode, DWORD waithint) {
  try {
    SERVICE_STATUS copy{};
    SERVICE_STATUS_HANDLE handle = nullptr;
    {
      // The change and the copy happen under one lock, so a report does not mix two calls. The
      // system call follows on the copy, with the lock released.
      std::lock_guard<std::mutex> g(g_lock);
      g_status.dwCurrentState = state;
      g_status.dwWin32ExitCode = exitcode;
      g_status.dwWaitHint = waithint;
      // No control is accepted while the service is starting; the other states accept stop.
      g_status.dwControlsAccepted = state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP;
      g_status.dwCheckPoint = (state == SERVICE_RUNNING || state == SERVICE_STOPPED) ? 0 : 1;
      copy = g_status;
      handle = g_handle;
    }
    win____SetServiceStatus(handle, &copy);
  } catch (...) {
  }
}

SERVICE_STATUS win__servicestatusrecord() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_status;
}

void win__servicehandler(DWORD control) {
  try {
    const win__apphooks hooks = win__getapphooks();
    switch (control) {
      case SERVICE_CONTROL_STOP:
        // Stopped is reported once the run has really ended (settings saved), not before.
        win__servicestatus(SERVICE_STOP_PENDING, 0, 0);
        apphalt();
        break;
      case SERVICE_CONTROL_PAUSE:
        if (hooks.setpaused) hooks.setpaused(true);
        win__servicestatus(SERVICE_PAUSED, 0, 0);
        break;
      case SERVICE_CONTROL_CONTINUE:
        if (hooks.setpaused) hooks.setpaused(false);
        win__servicestatus(SERVICE_RUNNING, 0, 0);
        break;
      case SERVICE_CONTROL_INTERROGATE: {
        const SERVICE_STATUS s = win__servicestatusrecord();
        // Reporting the stored values again answers the manager without changing the state.
        win__servicestatus(s.dwCurrentState, s.dwWin32ExitCode, s.dwWaitHint);
        break;
      }
      case SERVICE_CONTROL_SHUTDOWN:
        apphalt();
        break;
      default:
        break;
    }
  } catch (...) {
  }
}

// The system calls back with the WINAPI convention, which win__servicehandler does not declare, so
// this passes the request on.
static void WINAPI servicehandlerproc(DWORD control) { win__servicehandler(control); }

void win__servicemain(DWORD, LPSTR*) {
  try {
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_status = SERVICE_STATUS{};
      // The type is set just here; win__servicestatus leaves that field alone, so later reports
      // carry it.
      g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
      g_status.dwCurrentState = SERVICE_START_PENDING;
    }
    const std::string name = servicename();
    const SERVICE_STATUS_HANDLE handle = win____RegisterServiceCtrlHandlerA(name.c_str(), &servicehandlerproc);
    {
      std::lock_guard<std::mutex> g(g_lock);
      // Must be stored before the first report, because win__servicestatus takes the handle from
      // here.
      g_handle = handle;
    }
    if (!handle) {
      win__servicestatus(SERVICE_STOPPED, 0, 0);
      return;
    }
    win__servicestatus(SERVICE_RUNNING, 0, 0);
    const win__apphooks hooks = win__getapphooks();
    // Set before the run, so the application starts out in service mode.
    if (hooks.setmode) hooks.setmode(3);
    // An exception from the run is caught here so that the stopped report below is still made.
    try {
      if (hooks.run) hooks.run();
    } catch (...) {
    }
    win__servicestatus(SERVICE_STOPPED, 0, 0);
  } catch (...) {
  }
}

static void WINAPI servicemainproc(DWORD argc, LPSTR* argv) { win__servicemain(argc, argv); }

void win__servicedispatch() {
  try {
    std::string name = servicename();
    // The zeroed second entry marks the end of the table for the dispatcher.
    SERVICE_TABLE_ENTRYA table[2] = {};
    // The table points into name, which must therefore live until the dispatcher call returns.
    table[0].lpServiceName = name.data();
    table[0].lpServiceProc = &servicemainproc;
    win____StartServiceCtrlDispatcherA(table);
  } catch (...) {
  }
}
