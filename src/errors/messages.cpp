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
const MessageRow kMessages[] = {
    {1,
     "Ung\x81"
     "ltiger DOS-Funktionscode"},  // Ungültiger DOS-Funktionscode
    {2, "Datei nicht gefunden"},   // Datei nicht gefunden
    {3, "Pfad nicht gefunden"},    // Pfad nicht gefunden
    {4,
     "Zu viele Dateien ge\x94"
     "ffnet"},                            // Zu viele Dateien geöffnet
    {5, "Zugriff auf Datei verweigert"},  // Zugriff auf Datei verweigert
    {6,
     "Ung\x81"
     "ltiges Datei-Handle"},  // Ungültiges Datei-Handle
    {12,
     "Ung\x81"
     "ltiger Zugriffscode"},  // Ungültiger Zugriffscode
    {15,
     "Ung\x81"
     "ltiges Laufwerk"},  // Ungültiges Laufwerk
    {16,
     "Aktuelles Verzeichnis kann nicht gel\x94"
     "scht werden"},  // Aktuelles Verzeichnis kann nicht gelöscht werden
    {17,
     "Umbenennen \x81"
     "ber Laufwerke hinweg nicht erlaubt"},      // Umbenennen über Laufwerke hinweg nicht erlaubt
    {18, "Keine weiteren Dateien"},              // Keine weiteren Dateien
    {100, "Lesefehler von Diskette/Platte"},     // Lesefehler von Diskette/Platte
    {101, "Schreibfehler auf Diskette/Platte"},  // Schreibfehler auf Diskette/Platte
    {102,
     "Dateivariable ist keiner Datei zugeordnet"},  // Dateivariable ist keiner Datei zugeordnet
    {103,
     "Datei nicht ge\x94"
     "ffnet"},  // Datei nicht geöffnet
    {104,
     "Datei nicht f\x81"
     "r Eingabe ge\x94"
     "ffnet"},  // Datei nicht für Eingabe geöffnet
    {105,
     "Datei nicht f\x81"
     "r Ausgabe ge\x94"
     "ffnet"},  // Datei nicht für Ausgabe geöffnet
    {106,
     "Ung\x81"
     "ltiges numerisches Format"},  // Ungültiges numerisches Format
    {150,
     "Diskette ist schreibgesch\x81"
     "tzt"},  // Diskette ist schreibgeschützt
    {151,
     "Peripherieger\x84"
     "t nicht bekannt/nicht angeschlossen"},   // Peripheriegerät nicht bekannt/nicht angeschlossen
    {152, "Laufwerk nicht bereit"},            // Laufwerk nicht bereit
    {154, "CRC-Fehler in Daten"},              // CRC-Fehler in Daten
    {156, "Seek-Fehler auf Diskette/Platte"},  // Seek-Fehler auf Diskette/Platte
    {157, "Unbekanntes Sektorformat"},         // Unbekanntes Sektorformat
    {158, "Sektor nicht gefunden"},            // Sektor nicht gefunden
    {159, "Drucker hat kein Papier"},          // Drucker hat kein Papier
    {160,
     "Fehler beim Schreiben auf Peripherieger\x84"
     "t"},  // Fehler beim Schreiben auf Peripheriegerät
    {161,
     "Fehler beim Lesen von einem Peripherieger\x84"
     "t"},                         // Fehler beim Lesen von einem Peripheriegerät
    {162, "Hardware-Fehler"},      // Hardware-Fehler
    {200, "Division durch Null"},  // Division durch Null
    {201,
     "Bereichs\x81"
     "berschreitung"},  // Bereichsüberschreitung
    {202,
     "Stack-\x9A"
     "berlauf"},  // Stack-Überlauf
    {203,
     "Heap-\x9A"
     "berlauf"},  // Heap-Überlauf
    {204,
     "Ung\x81"
     "ltige Zeiger-Operation"},  // Ungültige Zeiger-Operation
    {205,
     "\x9A"
     "berlauf bei Gleitkomma-Operation"},         // Überlauf bei Gleitkomma-Operation
    {206, "Unterlauf bei Gleitkomma-Operation"},  // Unterlauf bei Gleitkomma-Operation
    {207, "Fehler bei Gleitkomma-Operation"},     // Fehler bei Gleitkomma-Operation
    {208, "Overlay-Manager nicht installiert"},   // Overlay-Manager nicht installiert
    {209, "Lesefehler bei Overlay-Datei"},        // Lesefehler bei Overlay-Datei
    {210, "Objekt nicht initialisiert"},          // Objekt nicht initialisiert
    {211, "Aufruf einer abstrakten Methode"},     // Aufruf einer abstrakten Methode
    {212, "Fehler bei Stream-Registrierung"},     // Fehler bei Stream-Registrierung
    {213,
     "Collection-Index au\xE1"
     "erhalb des g\x81"
     "ltigen Bereichs"},  // Collection-Index außerhalb des gültigen Bereichs
    {214,
     "Collection-\x9A"
     "berlauf"},  // Collection-Überlauf
    {215,
     "Arithmetik-\x9A"
     "berlauf"},                                // Arithmetik-Überlauf
    {216, "Schutzfehler"},                      // Schutzfehler
    {-206, "Fehler beim erstellen der Datei"},  // Fehler beim erstellen der Datei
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
  }
  EndRun(sys, ExitCodeFor(code));
}

}  // namespace mivok
