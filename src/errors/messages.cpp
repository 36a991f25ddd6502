// The message table and the two error stops.
#include "errors/messages.h"

#include "platform/platform.h"
#include "text/helpers.h"

namespace mivok {

namespace {
// Finds the text for an error number and ends the run with that number, in one of two ways.
// ErrorMessageText looks the number up in a constant table, and ExitCodeFor turns it into the exit
// code. ShowError writes its message on the console piece by piece, over the caller's last row.
// RuntimeErrorStop puts a whole line together first and sends it to the error output or to the
// console. Both take the language from the console and finish in EndRun, so ShowError comes back
// to its caller for number 0 alone.
struct MessageRow {
  int code;
  const char* de;
  const char* en;
};
// The German and the English text of each number.  The texts are in code
// page 437, its letters written as octal escapes: \201 ü, \204 ä, \224 ö,
// \232 Ü, \341 ß.
const MessageRow kMessages[] = {
    {1, "Ung\201ltiger DOS-Funktionscode", "Invalid DOS function code"},
    {2, "Datei nicht gefunden", "File not found"},
    {3, "Pfad nicht gefunden", "Path not found"},
    {4, "Zu viele Dateien ge\224ffnet", "Too many open files"},
    {5, "Zugriff auf Datei verweigert", "File access denied"},
    {6, "Ung\201ltiges Datei-Handle", "Invalid file handle"},
    {12, "Ung\201ltiger Zugriffscode", "Invalid file access code"},
    {15, "Ung\201ltiges Laufwerk", "Invalid drive"},
    {16, "Aktuelles Verzeichnis kann nicht gel\224scht werden",
     "Cannot remove the current directory"},
    {17, "Umbenennen \201ber Laufwerke hinweg nicht erlaubt", "Cannot rename across drives"},
    {18, "Keine weiteren Dateien", "No more files"},
    {100, "Lesefehler von Diskette/Platte", "Disk read error"},
    {101, "Schreibfehler auf Diskette/Platte", "Disk write error"},
    {102, "Dateivariable ist keiner Datei zugeordnet", "File variable not assigned to a file"},
    {103, "Datei nicht ge\224ffnet", "File not open"},
    {104, "Datei nicht f\201r Eingabe ge\224ffnet", "File not open for input"},
    {105, "Datei nicht f\201r Ausgabe ge\224ffnet", "File not open for output"},
    {106, "Ung\201ltiges numerisches Format", "Invalid numeric format"},
    {150, "Diskette ist schreibgesch\201tzt", "Disk is write-protected"},
    {151, "Peripherieger\204t nicht bekannt/nicht angeschlossen",
     "Unknown unit or device not connected"},
    {152, "Laufwerk nicht bereit", "Drive not ready"},
    {154, "CRC-Fehler in Daten", "CRC error in data"},
    {156, "Seek-Fehler auf Diskette/Platte", "Disk seek error"},
    {157, "Unbekanntes Sektorformat", "Unknown sector format"},
    {158, "Sektor nicht gefunden", "Sector not found"},
    {159, "Drucker hat kein Papier", "Printer out of paper"},
    {160, "Fehler beim Schreiben auf Peripherieger\204t", "Device write fault"},
    {161, "Fehler beim Lesen von einem Peripherieger\204t", "Device read fault"},
    {162, "Hardware-Fehler", "Hardware failure"},
    {200, "Division durch Null", "Division by zero"},
    {201, "Bereichs\201berschreitung", "Range check error"},
    {202, "Stack-\232berlauf", "Stack overflow"},
    {203, "Heap-\232berlauf", "Heap overflow"},
    {204, "Ung\201ltige Zeiger-Operation", "Invalid pointer operation"},
    {205, "\232berlauf bei Gleitkomma-Operation", "Floating point overflow"},
    {206, "Unterlauf bei Gleitkomma-Operation", "Floating point underflow"},
    {207, "Fehler bei Gleitkomma-Operation", "Invalid floating point operation"},
    {208, "Overlay-Manager nicht installiert", "Overlay manager not installed"},
    {209, "Lesefehler bei Overlay-Datei", "Overlay file read error"},
    {210, "Objekt nicht initialisiert", "Object not initialised"},
    {211, "Aufruf einer abstrakten Methode", "Call to an abstract method"},
    {212, "Fehler bei Stream-Registrierung", "Stream registration error"},
    {213, "Collection-Index au\341erhalb des g\201ltigen Bereichs",
     "Collection index out of range"},
    {214, "Collection-\232berlauf", "Collection overflow"},
    {215, "Arithmetik-\232berlauf", "Arithmetic overflow"},
    {216, "Schutzfehler", "Protection fault"},
    {-206, "Fehler beim erstellen der Datei", "Error creating the file"},
};

constexpr Phrase kUnknown{"Unbekannter Fehler", "Unknown error"};
// The blanks in these phrases are part of the layout, since the number or file name is appended
// directly: code 3 in English gives "  Error 3 :  Path not found (X)".
constexpr Phrase kError{"  Fehler ", "  Error "};
constexpr Phrase kRuntimeError{": Laufzeitfehler ", ": runtime error "};
constexpr Phrase kOnFile{" bei Datei ", " on file "};
constexpr Phrase kRuntimeErrorRow{"  Laufzeitfehler ", "  Runtime error "};

}  // namespace

// Goes through the rows in order and takes the first exact match, so a second row with the same
// number would not be reached. Any language other than English gets the German text.
const char* ErrorMessageText(int code, Language language) {
  for (const auto& m : kMessages)
    if (m.code == code) return language == Language::kEnglish ? m.en : m.de;
  // The caller gets a bare pointer, so the phrase must end in a zero byte and outlive the call, as
  // a string literal does.
  return kUnknown(language).data();
}

int ExitCodeFor(int code) {
  // The mask also works on negative numbers: -206 ends in the byte 0x32 in two's complement, which
  // is 50. A multiple of 256 comes out as 0.
  return code & 0xFF;
}

void ShowError(Platform& sys, std::int16_t code, std::string_view detail) {
  Console& con = sys.console();
  const char* text = ErrorMessageText(code, con.language);
  // Number 0 has to leave before the first console call, so that the caller's colour, cursor and
  // row stay untouched.
  if (code == 0) return;
  // The colour is not put back afterwards, as the run ends here. The row below is not cleared
  // either: what a longer caller's row has beyond the message stays visible.
  ConSetForeground(con, 7);
  // Over the caller's last row; on the top row the move is ignored.
  ConGoTo(con, ConWhereY(con) - 1, 1);
  // Written piece by piece: a detail of 255 characters must not be cut.
  ConWrite(con, kError(con.language));
  ConWrite(con, DecimalText(code).view());
  ConWrite(con, " :  ");
  ConWrite(con, text);
  ConWrite(con, " ");
  ConWrite(con, detail);
  ConLineEnd(con);
  ConLineEnd(con);
  EndRun(sys, ExitCodeFor(code));
}

void RuntimeErrorStop(const ErrorStop& stop, int code, std::string_view fileName) {
  Str line;
  // The platform pointer is used without a test, so the caller must have set stop.sys; its default
  // is null.
  Platform& sys = *stop.sys;
  Console& con = sys.console();
  const Language language = con.language;
  if (stop.toErrorOutput || stop.consoleFailed) {
    line = stop.programName;
    line.Append(kRuntimeError(language));
    line.Append(DecimalText(code).view());
    line.Append(" (");
    line.Append(ErrorMessageText(code, language));
    line.Append(")");
    // An empty name stands for the console and leaves the file part out: "mivok2: runtime error 5
    // (File access denied)" without " on file ...".
    if (!fileName.empty()) {
      line.Append(kOnFile(language));
      line.Append(SystemPath(fileName).view());
    }
    ConFlush(con);
    sys.WriteErrorLine(line.view());
    if (!sys.RefusalReason().empty()) sys.WriteErrorLine(sys.RefusalReason());
  } else {
    // A cursor beyond column 1 means a half-written row. Ending it first keeps that text and gives
    // the message a row of its own.
    if (ConWhereX(con) != 1) ConLineEnd(con);
    line = kRuntimeErrorRow(language);
    line.Append(DecimalText(code).view());
    line.Append(": ");
    line.Append(ErrorMessageText(code, language));
    if (!fileName.empty()) {
      line.Append(" (");
      line.Append(SystemPath(fileName).view());
      line.Append(")");
    }
    ConWrite(con, line.view());
    ConLineEnd(con);
    // The rule that refused it, where the number alone does not tell.
    if (!sys.RefusalReason().empty()) {
      ConWrite(con, sys.RefusalReason());
      ConLineEnd(con);
    }
  }
  EndRun(sys, ExitCodeFor(code));
}

}  // namespace mivok
