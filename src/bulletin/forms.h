// The other forms of each bulletin: ANSI (.ANS), plain text (.ASC) and HTML
// (.HTM), written beside the AVATAR display file when MIVOK.CFG asks for them.
//
// The ANSI and plain forms are the AVATAR pages themselves, translated line
// by line as the writer hands each finished line over: so every form shows
// exactly the page the AVATAR file shows, and the AVATAR bytes stay what
// they are.  The HTML form is no picture of a screen but a web page with one
// table of all sessions, written from the sorted table.  Lines are put
// together in fixed buffers; nothing is allocated while the forms are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "text/text.h"

namespace mivok {

struct ErrorStop;
struct SessionTable;

enum class FormKind { kAnsi, kAscii, kHtml };
constexpr int kFormKinds = 3;

// Which forms the run writes besides the AVATAR bulletins.
struct FormsWanted {
  bool ansi = false;
  bool ascii = false;
  bool html = false;
  bool Wants(FormKind kind) const {
    return kind == FormKind::kAnsi ? ansi : kind == FormKind::kAscii ? ascii : html;
  }
};

// A character of code page 437 as a web page shows it: the characters markup
// gives a meaning to as entities, control bytes and DEL as '?' (a remote's
// text is shown, never obeyed), every other one in UTF-8.
std::string_view HtmlTextOf(char c);

// The name of a form: the bulletin's name with its extension replaced by
// .ANS, .ASC or .HTM (added where the name has none), cut to 255 characters.
Str FormName(std::string_view bulletinName, FormKind kind);

// Where a form's bytes go.  The run's output writes them to the form's file
// and stops the run when that fails; tests collect them.
class FormOutput {
 public:
  virtual void Write(std::string_view bytes) = 0;

 protected:
  ~FormOutput() = default;
};

// A line of a form under construction: fixed room, comfortably more than the
// widest line any page or row can grow to once repeats are written out and
// every colour became an escape sequence.
struct FormLine {
  static constexpr std::size_t kCapacity = 2048;
  char data[kCapacity];
  std::size_t len = 0;

  void Append(char c) {
    if (len < kCapacity) data[len++] = c;
  }
  void Append(std::string_view s) {
    for (char c : s) Append(c);
  }
  void Append(char c, int count) {
    for (int i = 0; i < count; ++i) Append(c);
  }
  void AppendNumber(int n);
  std::string_view view() const { return std::string_view(data, len); }
};

// ----- ANSI: the AVATAR line with its codes as escape sequences. -----
//
// Colour 0x16 0x01 [0x10] a becomes SGR (bright foregrounds through bold; an
// attribute given with the colour code carries no blink), go to 0x16 0x08 r c
// becomes CUP, clear screen becomes ED 2 and cursor home, a repeat is written
// out, the pause 0x01 stays; every other byte goes as it is.  The line ends
// in CR LF.
void WriteAnsiLine(std::string_view avatarLine, FormOutput& out);

// The SGR parameters of a PC attribute as an ANSI-BBS terminal takes them:
// "0;1;34;40" for light blue on black (without ESC [ and m).
void AppendAnsiSgr(std::uint8_t attr, FormLine& line);

// ----- Plain text: the AVATAR line without any code. -----
//
// What the page draws in the frame's colour is the frame: its box characters
// become - | and +.  Colour and cursor codes are dropped, repeats written
// out, clear screen becomes a form feed (but for the clear screen right after
// the pause, as the next page begins with its own), the pause 0x01 stays, any
// other control byte shows as '?'.  Trailing blanks are left off, so that a
// full-width line cannot wrap on a terminal; the line ends in CR LF.
struct AsciiState {
  bool frameColour = false;  // the colour in force is the frame's
};
void WriteAsciiLine(std::string_view avatarLine, AsciiState& state, FormOutput& out);

// ----- HTML: one web page per bulletin. -----
struct HtmlPage {
  std::string_view title;        // the bulletin's title (ININFO / OUTINFO)
  std::string_view bbsName;      // BBSNAME
  std::string_view headings[6];  // column headings; empty ones get a default
  Date day;                      // the day the sessions are of
  LocalTime made;                // when the page was made
  // The other direction's page: its title, and the way there from this
  // page (FormLinkPath); no link when the path is empty.
  std::string_view otherTitle;
  std::string_view otherPath;
};

// The whole page: head with a small style sheet, heading with the day and a
// link to the other direction's page, one table with a row per session in
// table order and a row of totals (sessions, bytes each way in the units of
// the rows), footer with the day, the count and when the page was made.
// Texts are code page 437 and go out as UTF-8 with the markup characters
// escaped; control bytes show as '?'.  The day is added to the title and
// the heading unless the bulletin's title shows it already (%D).
void WriteHtmlForm(const HtmlPage& page, const SessionTable& table, FormOutput& out);

// The way from one bulletin's web page to another's: the other page's name
// (FormName) relative to the first one's directory, both names taken in the
// bulletins' directory, parts joined by "/" ("MAILOUT.HTM", "../out/B.HTM").
// Empty where no relative way exists: a name with a drive (":"), or the
// first page's directory reached with "..".
Str FormLinkPath(std::string_view fromBulletin, std::string_view toBulletin);

// ----- The files of one bulletin's forms during a run. -----
//
// They go through the same calls as the bulletin itself, and a failure stops
// the run the same way, with the error number and the form's name.
struct BulletinForms {
  FileHandle handles[kFormKinds] = {kNoFile, kNoFile, kNoFile};
  Str names[kFormKinds];
  AsciiState ascii;
};

// Creates the wanted forms of the bulletin named bulletinName in directory.
void CreateForms(Platform& sys, const ErrorStop& stop, const FormsWanted& wanted,
                 BulletinForms& forms, std::string_view directory, std::string_view bulletinName);
// Hands one finished line of the bulletin (without its CR LF) to the ANSI
// and plain forms.
void WriteFormLines(Platform& sys, const ErrorStop& stop, BulletinForms& forms,
                    std::string_view avatarLine);
// Writes the HTML form (when wanted) from the sorted table.
void WriteHtmlFormOf(Platform& sys, const ErrorStop& stop, BulletinForms& forms,
                     const SessionTable& table, const HtmlPage& page);

}  // namespace mivok
