// The programs' shared entry: the command line, then one run on the real
// platform.
#include <new>

#include "bulletin/bulletin.h"
#include "driver/command_line.h"
#include "driver/run.h"
#include "errors/messages.h"
#include "platform/host.h"
#include "tables/tables.h"

namespace mivok {

namespace {

void OnConsoleFailure(void* context, int code) {
  auto& run = *static_cast<Run*>(context);
  run.stop.consoleFailed = true;
  RuntimeErrorStop(run.stop, code, "");
}

// Writes one line of the usage or version text; a failed write ends the
// program with its DOS number, as a failed screen does in a run.
void Say(HostPlatform& host, std::string_view line, bool errorOutput) {
  int err = host.WriteTextLine(line, errorOutput);
  if (err != 0 && !errorOutput) EndRun(host, ExitCodeFor(err));
}

void ShowUsage(HostPlatform& host, const Variant& variant, Language language) {
  for (std::size_t i = 0; i < kUsageLineCount; ++i) {
    Say(host, UsageLine(i, variant.programName, language).view(), false);
  }
}

void ShowVersion(HostPlatform& host, const Variant& variant, Language language) {
  Str line(variant.programName);
  // The version as the banner gives it: the program title's last word.
  line.Append(kProgramTitle.substr(kProgramTitle.rfind(' ')));
  line.Append(" BETA");
  Say(host, line.view(), false);
  Say(host, BuildStamp(language).view(), false);
}

}  // namespace

int ProgramMain(const Variant& variant, int argc, char** argv) {
  // The platform (the screen model) lives in the program's data, so that a
  // heap with no room left can still be told of on the screen.
  static HostPlatform hostPlatform;
  HostPlatform* host = &hostPlatform;

  // The locale's language speaks until MIVOK.CFG may say otherwise.
  const Language language = LanguageOfEnvironment(*host);
  host->console().language = language;
  // The command line is settled before anything is read or written.
  CommandLine cl = ParseCommandLine(argc, argv, language);
  switch (cl.command) {
    case Command::kHelp:
      ShowUsage(*host, variant, language);
      EndRun(*host, 0);
    case Command::kVersion:
      ShowVersion(*host, variant, language);
      EndRun(*host, 0);
    case Command::kWrongUse: {
      Str line(variant.programName);
      line.Append(": ");
      line.Append(cl.problem.view());
      Say(*host, line.view(), true);
      Say(*host, TryHelpLine(variant.programName).view(), true);
      EndRun(*host, kExitWrongUse);
    }
    case Command::kRun:
      break;
  }

  // The run's record is large (the text buffer, mivok2's tables): made once
  // on the heap and never freed, as the run ends through the platform.  Not
  // even that much free is the memory check's first answer.
  Run* run = new (std::nothrow) Run;
  if (run == nullptr) {
    host->AttachRealConsole(cl.quiet);
    StopForMemory(*host, sizeof(Run) - host->LargestFreeBlock(sizeof(Run)));
  }
  InitRun(*run, *host, variant);
  run->reportDay = cl.day;
  run->configFile = cl.configFile;
  run->outputDir = cl.outputDir;
  run->checkOnly = cl.check;
  run->import = cl.import;
  host->onConsoleFailure = OnConsoleFailure;
  host->failureContext = run;
  host->AttachRealConsole(cl.quiet);
  int code = RunProgram(*run);
  // A quiet run that ended well and has nothing to say shows nothing.
  if (cl.quiet && code == 0 && !run->noticeShown) host->DropReport();
  EndRun(*host, code);
}

}  // namespace mivok
