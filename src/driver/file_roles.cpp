// Keeping the files a run writes apart from those it reads and from each other.
#include "driver/file_roles.h"

#include "bulletin/forms.h"
#include "driver/run_logs.h"
#include "errors/messages.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "text/helpers.h"

namespace mivok {

namespace {

char Folded(char c) {
  return c == '/' ? '\\' : UpCaseAscii(c);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

// The directory part with its separator ("" for a bare name), and the name.
std::size_t NameStart(std::string_view path) {
  std::size_t i = path.size();
  while (i > 0 && path[i - 1] != '\\' && path[i - 1] != '/' && path[i - 1] != ':') --i;
  return i;
}

// The same file as the system resolves both names, links and all; for
// names that lead to no file yet (dangling links too), the same name in the
// same directory.
bool SameIdentity(Platform& sys, std::string_view a, std::string_view b) {
  FileIdentity ia, ib;
  const int ea = sys.Identify(a, &ia), eb = sys.Identify(b, &ib);
  if (ea == kErrNone && eb == kErrNone) return ia.device == ib.device && ia.index == ib.index;
  if (ea != kErrFileNotFound || eb != kErrFileNotFound || ia.exists || ib.exists) return false;
  return ia.device == ib.device && ia.index == ib.index &&
         std::string_view(ia.name) == std::string_view(ib.name);
}

// A name that is none: a control byte in it (a NUL would end it early on
// the system), or one the system cannot resolve (a loop of links, a part
// that is no directory).  Such an output stops the run before anything is
// written, as a create of it would.
void CheckValidName(Platform& sys, const ErrorStop& stop, std::string_view path) {
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20) {
      RuntimeErrorStop(stop, kErrPathNotFound, Printable(path).view());
    }
  }
  FileIdentity id;
  const int err = sys.Identify(path, &id);
  if (err != kErrNone && id.unresolved) RuntimeErrorStop(stop, err, path);
}

// One file of the run: its path and what it is, as the message names it.
struct RunFile {
  Str path;
  Str role;  // "InfName", "InfName, ANSI-Form", "Logfile 2", "MIVOK.CFG"
};

// The day's two bulletins, the week's and the month's, each with its forms,
// and the history's database.
constexpr int kMaxOutputs = 4 * (1 + kFormKinds) + 1;

// The texts, German and English side by side.  What a form adds to its
// bulletin's role, in the order of FormKind.
constexpr Phrase kFormWords[kFormKinds] = {{", ANSI-Form", ", ANSI form"},
                                           {", ASCII-Form", ", ASCII form"},
                                           {", HTML-Form", ", HTML form"}};
constexpr Phrase kErrorIn{"  Fehler in ", "  Error in "};
constexpr Phrase kAlso{"): Ausgabedatei ist zugleich ", "): the output file is also "};

// "  Fehler in MIVOK.CFG (InfName): Ausgabedatei ist zugleich Logfile 1",
// the settings file named as the other messages name it, then the path,
// each row at most 79 columns; ends the run.
[[noreturn]] void StopSameFile(Platform& sys, const Settings& settings, const RunFile& output,
                               const RunFile& other) {
  Console& con = sys.console();
  ConSetForeground(con, 7);
  ConGoTo(con, ConWhereY(con), 1);
  Str line(kErrorIn(con.language));
  line.Append(SettingsFileName(settings).view());
  line.Append(" (");
  line.Append(output.role.view());
  line.Append(kAlso(con.language));
  line.Append(other.role.view());
  ConWrite(con, line.view().substr(0, 79));
  ConLineEnd(con);
  line = "  ";
  line.Append(MiddleCut(SystemPath(output.path.view()).view(), 77).view());
  ConWrite(con, line.view());
  ConLineEnd(con);
  ConLineEnd(con);
  EndRun(sys, kExitSameFile);
}

}  // namespace

bool SameFile(Platform& sys, std::string_view a, std::string_view b) {
  if (SameName(a, b) || SameIdentity(sys, a, b)) return true;
  // Names that do not exist yet: the same name in the same directory.
  const std::size_t na = NameStart(a), nb = NameStart(b);
  if (!SameName(a.substr(na), b.substr(nb))) return false;
  const std::string_view da = a.substr(0, na), db = b.substr(0, nb);
  if (SameName(da, db)) return true;
  // "" is the current directory; a directory named with its separator is
  // the same as without it.
  const Str dirA = da.empty() ? sys.CurrentDirectory() : Str(da);
  const Str dirB = db.empty() ? sys.CurrentDirectory() : Str(db);
  return SameIdentity(sys, dirA.view(), dirB.view());
}

void CheckOutputsAreNotInputs(Platform& sys, const ErrorStop& stop, const Settings& settings,
                              std::size_t logPathMax) {
  RunFile outputs[kMaxOutputs];
  int outputCount = 0;
  const Str outDir = WithBackslash(settings.values[kOutPath].view());
  const FormsWanted wanted{settings.ansiForm, settings.asciiForm, settings.htmlForm};
  const struct {
    SettingIndex setting;
    const char* name;
  } bulletins[4] = {{kInfName, "InfName"},
                    {kOutfName, "OutfName"},
                    {kWeekFile, "WeekFile"},
                    {kMonthFile, "MonthFile"}};
  for (const auto& b : bulletins) {
    // The period bulletins are written only with a history, and only when
    // named.
    if (b.setting == kWeekFile || b.setting == kMonthFile) {
      if (!settings.history || settings.values[b.setting].empty()) continue;
    }
    RunFile& bulletin = outputs[outputCount++];
    bulletin.path = outDir;
    bulletin.path.Append(settings.values[b.setting].view());
    bulletin.role = b.name;
    for (FormKind kind : {FormKind::kAnsi, FormKind::kAscii, FormKind::kHtml}) {
      if (!wanted.Wants(kind)) continue;
      RunFile& form = outputs[outputCount++];
      form.path = outDir;
      form.path.Append(FormName(settings.values[b.setting].view(), kind).view());
      form.role = b.name;
      form.role.Append(kFormWords[static_cast<int>(kind)](sys.console().language));
    }
  }

  if (settings.history) {
    RunFile& database = outputs[outputCount++];
    database.path = settings.values[kDatabase];
    database.role = "Database";
  }

  RunFile config;
  config.path = settings.configPath;
  config.role = SettingsFileName(settings);

  for (int i = 0; i < outputCount; ++i) CheckValidName(sys, stop, outputs[i].path.view());
  for (int i = 0; i < outputCount; ++i) {
    // Each pair of outputs once.
    for (int j = i + 1; j < outputCount; ++j) {
      if (SameFile(sys, outputs[i].path.view(), outputs[j].path.view())) {
        StopSameFile(sys, settings, outputs[j], outputs[i]);
      }
    }
    if (SameFile(sys, outputs[i].path.view(), config.path.view())) {
      StopSameFile(sys, settings, outputs[i], config);
    }
    for (int n = 1; n <= RunLogCount(settings); ++n) {
      const RunLog runLog = RunLogAt(settings, n);
      if (runLog.absent) continue;
      RunFile log;
      log.path = Str(runLog.path.view().substr(0, logPathMax));
      log.role = "Logfile ";
      log.role.Append(runLog.label.view());
      if (SameFile(sys, outputs[i].path.view(), log.path.view())) {
        StopSameFile(sys, settings, outputs[i], log);
      }
    }
  }
}

}  // namespace mivok
