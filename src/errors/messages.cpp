// The message table and the two error stops.
#include "errors/messages.h"

#include "platform/platform.h"
#include "text/helpers.h"

namespace mivok {

namespace {
struct MessageRow {
  int code;
  const char* text;
};
// The texts are in code page 437, its letters written as octal escapes:
// \201 ü, \204 ä, \224 ö, \232 Ü, \341 ß.
const MessageRow kMessages[] = {
    {1, "Ung\201ltiger DOS-Funktionscode"},
    {2, "Datei nicht gefunden"},
    {3, "Pfad nicht gefunden"},
    {4, "Zu viele Dateien ge\224ffnet"},
    {5, "Zugriff auf Datei verweigert"},
    {6, "Ung\201ltiges Datei-Handle"},
    {12, "Ung\201ltiger Zugriffscode"},
    {15, "Ung\201ltiges Laufwerk"},
    {16, "Aktuelles Verzeichnis kann nicht gel\224scht werden"},
    {17, "Umbenennen \201ber Laufwerke hinweg nicht erlaubt"},
    {18, "Keine weiteren Dateien"},
    {100, "Lesefehler von Diskette/Platte"},
    {101, "Schreibfehler auf Diskette/Platte"},
    {102, "Dateivariable ist keiner Datei zugeordnet"},
    {103, "Datei nicht ge\224ffnet"},
    {104, "Datei nicht f\201r Eingabe ge\224ffnet"},
    {105, "Datei nicht f\201r Ausgabe ge\224ffnet"},
    {106, "Ung\201ltiges numerisches Format"},
    {150, "Diskette ist schreibgesch\201tzt"},
    {151, "Peripherieger\204t nicht bekannt/nicht angeschlossen"},
    {152, "Laufwerk nicht bereit"},
    {154, "CRC-Fehler in Daten"},
    {156, "Seek-Fehler auf Diskette/Platte"},
    {157, "Unbekanntes Sektorformat"},
    {158, "Sektor nicht gefunden"},
    {159, "Drucker hat kein Papier"},
    {160, "Fehler beim Schreiben auf Peripherieger\204t"},
    {161, "Fehler beim Lesen von einem Peripherieger\204t"},
    {162, "Hardware-Fehler"},
    {200, "Division durch Null"},
    {201, "Bereichs\201berschreitung"},
    {202, "Stack-\232berlauf"},
    {203, "Heap-\232berlauf"},
    {204, "Ung\201ltige Zeiger-Operation"},
    {205, "\232berlauf bei Gleitkomma-Operation"},
    {206, "Unterlauf bei Gleitkomma-Operation"},
    {207, "Fehler bei Gleitkomma-Operation"},
    {208, "Overlay-Manager nicht installiert"},
    {209, "Lesefehler bei Overlay-Datei"},
    {210, "Objekt nicht initialisiert"},
    {211, "Aufruf einer abstrakten Methode"},
    {212, "Fehler bei Stream-Registrierung"},
    {213, "Collection-Index au\341erhalb des g\201ltigen Bereichs"},
    {214, "Collection-\232berlauf"},
    {215, "Arithmetik-\232berlauf"},
    {216, "Schutzfehler"},
    {-206, "Fehler beim erstellen der Datei"},
};
}  // namespace

const char* ErrorMessageText(int code) {
  for (const auto& m : kMessages)
    if (m.code == code) return m.text;
  return "Unbekannter Fehler";
}

int ExitCodeFor(int code) {
  return code & 0xFF;
}

void ShowError(Platform& sys, std::int16_t code, std::string_view detail) {
  const char* text = ErrorMessageText(code);
  if (code == 0) return;
  Console& con = sys.console();
  ConSetForeground(con, 7);
  // Over the caller's last row; on the top row the move is ignored.
  ConGoTo(con, ConWhereY(con) - 1, 1);
  // Written piece by piece: a detail of 255 characters must not be cut.
  ConWrite(con, "  Fehler ");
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
  Platform& sys = *stop.sys;
  Console& con = sys.console();
  if (stop.toErrorOutput || stop.consoleFailed) {
    line = stop.programName;
    line.Append(": Laufzeitfehler ");
    line.Append(DecimalText(code).view());
    line.Append(" (");
    line.Append(ErrorMessageText(code));
    line.Append(")");
    if (!fileName.empty()) {
      line.Append(" bei Datei ");
      line.Append(SystemPath(fileName).view());
    }
    ConFlush(con);
    sys.WriteErrorLine(line.view());
    if (!sys.RefusalReason().empty()) sys.WriteErrorLine(sys.RefusalReason());
  } else {
    if (ConWhereX(con) != 1) ConLineEnd(con);
    line = "  Laufzeitfehler ";
    line.Append(DecimalText(code).view());
    line.Append(": ");
    line.Append(ErrorMessageText(code));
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
