// The programs' shared entry: one run on the real platform.
#include "driver/messages.h"
#include "driver/run.h"
#include "platform/host.h"

namespace mivok {

namespace {

Run gRun;  // large: lives in static storage, not on the stack
HostPlatform gHost;

void OnConsoleFailure(int code) {
  gRun.consoleFailed = true;
  RuntimeErrorStop(gRun, code, "");
}

}  // namespace

int ProgramMain(const Variant& variant) {
  gHost.onConsoleFailure = OnConsoleFailure;
  gHost.AttachRealConsole();
  InitRun(gRun, gHost, variant);
  int code = RunProgram(gRun);
  EndRun(gHost, code);
}

}  // namespace mivok
