// The programs' shared entry: the command line, then one run on the real
// platform.
#include "bulletin/bulletin.h"
#include "driver/command_line.h"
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

// Writes one line of the usage or version text; a failed write ends the
// program with its DOS number, as a failed screen does in a run.
void Say(std::string_view line, bool errorOutput) {
  int err = gHost.WriteTextLine(line, errorOutput);
  if (err != 0 && !errorOutput) EndRun(gHost, ExitCodeFor(err));
}

void ShowUsage(const Variant& variant, bool errorOutput) {
  for (std::size_t i = 0; i < kUsageLineCount; ++i) {
    Say(UsageLine(i, variant.programName).view(), errorOutput);
  }
}

void ShowVersion(const Variant& variant) {
  Str line(variant.programName);
  // The version as the banner gives it: the program title's last word.
  line.Append(kProgramTitle.substr(kProgramTitle.rfind(' ')));
  line.Append(" BETA");
  Say(line.view(), false);
  Say(BuildStamp().view(), false);
}

}  // namespace

int ProgramMain(const Variant& variant, int argc, char** argv) {
  // The command line is settled before anything is read or written.
  CommandLine cl = ParseCommandLine(argc, argv);
  switch (cl.command) {
    case Command::kHelp:
      ShowUsage(variant, false);
      EndRun(gHost, 0);
    case Command::kVersion:
      ShowVersion(variant);
      EndRun(gHost, 0);
    case Command::kWrongUse: {
      Str line(variant.programName);
      line.Append(": ");
      line.Append(cl.problem.view());
      Say(line.view(), true);
      ShowUsage(variant, true);
      EndRun(gHost, kExitWrongUse);
    }
    case Command::kRun:
      break;
  }

  gHost.onConsoleFailure = OnConsoleFailure;
  gHost.AttachRealConsole(cl.quiet);
  InitRun(gRun, gHost, variant);
  gRun.reportDay = cl.day;
  int code = RunProgram(gRun);
  // A quiet run that ended well and has nothing to say shows nothing.
  if (cl.quiet && code == 0 && !gRun.noticeShown) gHost.DropReport();
  EndRun(gHost, code);
}

}  // namespace mivok
