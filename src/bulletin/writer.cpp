// Writing the inbound and outbound bulletins, page by page.
//
// Each bulletin is an AVATAR display file: every page clears the screen,
// shows a header, a framed table of at most 16 sessions and a footer with the
// page number, and ends with the pause code.  Column fills are repeat codes
// whose count byte is the width minus the length of the text, so the texts
// are cut to their widths before anything is counted.  Each line is built in
// a buffer on the stack and handed to the file in one write; any failed
// create, write or close ends the run with its error number.
#include "bulletin/bulletin.h"
#include "bulletin/page_lines.h"
#include "errors/messages.h"
#include "platform/platform.h"
#include "platform/replace_set.h"
#include "tables/tables.h"
#include "text/helpers.h"

namespace mivok {

namespace {

// The six columns are as wide as the record's fields (tables.h).

constexpr int kPageLines = 23;
constexpr int kEmptyLinesBase = 17;  // empty lines under a page without rows

using Line = PageLine;

int Length(std::string_view s) {
  return static_cast<int>(s.size());
}

// The texts of the layout, each cut to the room the page has for it.
struct PageTexts {
  // A longer name than the header has room for shows its first 42
  // characters, so that the header keeps its 80 columns (count byte 0).
  Text<kBbsNameWidth> bbsName;
  Text<kTitleWidth> inboundTitle;
  Text<kTitleWidth> outboundTitle;
  Text<kStartWidth> startHeading;
  Text<kSystemWidth> systemHeading;
  Text<kAddressWidth> addressHeading;
  Text<kSpeedWidth> speedHeading;
  Text<kSentWidth> sentHeading;
  Text<kReceivedWidth> receivedHeading;
};

// An open bulletin: where it goes, its handle and name (for the error stop).
struct BulletinFile {
  Platform& sys;
  const ErrorStop& stop;
  const PageTexts& texts;
  FileHandle handle = kNoFile;
  Str name;
  BulletinForms forms;  // its other forms, each line handed on to them
};

// Hands one line, CR LF included, to the file in one write.
void WriteLine(BulletinFile& file, Line& line) {
  WriteFormLines(file.sys, file.stop, file.forms, line.view());
  line.Append("\r\n");
  int err = file.sys.Write(file.handle, line.data, line.size());
  if (err != kErrNone) RuntimeErrorStop(file.stop, err, file.name.view());
}

void WriteEmptyLine(BulletinFile& file) {
  Line line;
  WriteLine(file, line);
}

void WriteHeaderLine(BulletinFile& file) {
  Line line = HeaderLine(kMakersNotice, file.texts.bbsName.view());
  WriteLine(file, line);
}

void AddHeading(Line& line, std::string_view heading, int width) {
  AddColour(line, kHeadingAttr);
  line.Append(heading);
  AddColour(line, kFrameAttr);
  AddRepeat(line, kHorizontal, width - Length(heading));
}

// The top frame with the six headings (already cut to their widths).
void WriteHeadingLine(BulletinFile& file) {
  const PageTexts& t = file.texts;
  Line line;
  line.Append(' ');
  AddColour(line, kFrameAttr);
  line.Append(kTopLeft);
  AddHeading(line, t.startHeading.view(), kStartWidth);
  const struct {
    std::string_view heading;
    int width;
  } others[] = {{t.systemHeading.view(), kSystemWidth},
                {t.addressHeading.view(), kAddressWidth},
                {t.speedHeading.view(), kSpeedWidth},
                {t.sentHeading.view(), kSentWidth},
                {t.receivedHeading.view(), kReceivedWidth}};
  for (const auto& column : others) {
    AddColour(line, kFrameAttr);
    line.Append(kTeeDown);
    AddHeading(line, column.heading, column.width);
  }
  AddColour(line, kFrameAttr);
  line.Append(kTopRight);
  WriteLine(file, line);
}

void WriteBottomFrame(BulletinFile& file) {
  static constexpr int kWidths[] = {kStartWidth, kSystemWidth, kAddressWidth,
                                    kSpeedWidth, kSentWidth,   kReceivedWidth};
  Line line;
  line.Append(' ');
  line.Append(kBottomLeft);
  bool first = true;
  for (int width : kWidths) {
    if (!first) line.Append(kTeeUp);
    first = false;
    AddRepeat(line, kHorizontal, width);
  }
  line.Append(kBottomRight);
  WriteLine(file, line);
}

void WriteFooterLine(BulletinFile& file, std::string_view title, int page, int pageCount) {
  Line line = FooterLine(title, page, pageCount);
  WriteLine(file, line);
}

void WriteEndOfPage(BulletinFile& file) {
  Line line = EndOfPageLine();
  WriteLine(file, line);
}

void AddSeparator(Line& line) {
  AddColour(line, kFrameAttr);
  line.Append(kVertical);
  AddColour(line, kValueAttr);
}

void AddLeft(Line& line, std::string_view value, int width) {
  line.Append(value);
  AddRepeat(line, ' ', width - Length(value));
}

void AddRight(Line& line, std::string_view value, int width) {
  AddRepeat(line, ' ', width - Length(value));
  line.Append(value);
}

int PageCount(const SessionTable& table) {
  int count = TableCount(table);
  if (count <= kRowsPerPage) return 1;
  return (count + kRowsPerPage - 1) / kRowsPerPage;
}

void CreateBulletin(BulletinFile& file, std::string_view directory, std::string_view fileName,
                    const FormsWanted& forms) {
  file.name = directory;
  file.name.Append(fileName);
  int err = file.sys.CreateReplacement(file.name.view(), &file.handle);
  if (err != kErrNone) RuntimeErrorStop(file.stop, err, file.name.view());
  CreateForms(file.sys, file.stop, forms, file.forms, directory, fileName);
}

// Puts the two finished bulletins and their forms in place of the old ones,
// all of them or none (replace_set.h).
void CloseBulletins(BulletinFile* files[2], std::string_view directory, BulletinsWritten& written) {
  constexpr int kMax = BulletinsWritten::kMaxFiles;
  FileHandle handles[kMax];
  const Str* names[kMax];
  int n = 0;
  for (int b = 0; b < 2; ++b) {
    handles[n] = files[b]->handle;
    names[n++] = &files[b]->name;
    files[b]->handle = kNoFile;
    for (int i = 0; i < kFormKinds; ++i) {
      if (files[b]->forms.handles[i] == kNoFile) continue;
      handles[n] = files[b]->forms.handles[i];
      names[n++] = &files[b]->forms.names[i];
      files[b]->forms.handles[i] = kNoFile;
    }
  }
  Platform& sys = files[0]->sys;
  bool inPlace[kMax] = {};
  const CommitResult r = CommitReplacements(sys, directory, handles, n, inPlace);
  if (r.error != kErrNone) {
    RuntimeErrorStop(files[0]->stop, r.error,
                     r.failed < 0 ? r.journal.view() : names[r.failed]->view());
  }
  for (int i = 0; i < n; ++i)
    if (inPlace[i]) written.inPlace[written.inPlaceCount++] = *names[i];
}

void WriteBulletinRow(BulletinFile& file, std::string_view startTime, std::string_view systemName,
                      std::string_view address, std::string_view speed, std::string_view sent,
                      std::string_view received);

// Writes page m of n, advancing *readPosition (1-based) over the table.
void WriteBulletinPage(BulletinFile& file, const SessionTable& table, std::string_view title,
                       int page, int pageCount, int* readPosition) {
  WriteHeaderLine(file);
  WriteEmptyLine(file);
  WriteHeadingLine(file);

  const int count = TableCount(table);
  int rows = 0;
  while (rows < kRowsPerPage && *readPosition <= count) {
    const SessionRecord& r = RecordAt(table, *readPosition);
    ++*readPosition;
    const Text<kStartWidth> startTime = Trimmed(r.startTime.view());
    const Text<kSystemWidth> systemName = Trimmed(r.systemName.view());
    const Text<kAddressWidth> address = Trimmed(r.address.view());
    const Text<kSpeedWidth> speed = Trimmed(r.speed.view());
    const Text<kSentWidth> sent = Trimmed(r.sent.view());
    const Text<kReceivedWidth> received = Trimmed(r.received.view());
    WriteBulletinRow(file, startTime.view(), systemName.view(), address.view(), speed.view(),
                     sent.view(), received.view());
    ++rows;
  }

  WriteBottomFrame(file);
  for (int k = rows; k < kEmptyLinesBase; ++k) WriteEmptyLine(file);
  WriteFooterLine(file, title, page, pageCount);
  WriteEndOfPage(file);
  static_assert(kPageLines == 3 + 1 + kEmptyLinesBase + 2, "every page has 23 lines");
}

void WriteBulletinRow(BulletinFile& file, std::string_view startTime, std::string_view systemName,
                      std::string_view address, std::string_view speed, std::string_view sent,
                      std::string_view received) {
  // Only the node part of an address is shown; a domain after "@" is not.
  const std::size_t at = address.find('@');
  if (at != std::string_view::npos) address = address.substr(0, at);
  // The texts are at most their widths already; cutting again keeps every
  // count byte from going negative whatever a caller hands in.
  const Text<kStartWidth> start(startTime);
  // Name and address come from the remote system's handshake: shown, never
  // obeyed, so no control byte of theirs reaches a caller's screen.
  const Text<kSystemWidth> system(Printable(systemName.substr(0, kSystemWidth)));
  const Text<kAddressWidth> node(Printable(address.substr(0, kAddressWidth)));
  const Text<kSpeedWidth> bps(speed);
  const Text<kSentWidth> out(sent);
  const Text<kReceivedWidth> in(received);

  Line line;
  line.Append(' ');
  line.Append(kVertical);
  AddColour(line, kValueAttr);
  line.Append(start.view());
  AddSeparator(line);
  AddLeft(line, system.view(), kSystemWidth);
  AddSeparator(line);
  AddLeft(line, node.view(), kAddressWidth);
  AddSeparator(line);
  AddLeft(line, bps.view(), kSpeedWidth);
  AddSeparator(line);
  AddRight(line, out.view(), kSentWidth);
  AddSeparator(line);
  AddRight(line, in.view(), kReceivedWidth);
  AddColour(line, kFrameAttr);
  line.Append(kVertical);
  WriteLine(file, line);
}

void WriteAllPages(BulletinFile& file, const SessionTable& table, std::string_view title) {
  const int pageCount = PageCount(table);
  int readPosition = 1;
  for (int page = 1; page <= pageCount; ++page)
    WriteBulletinPage(file, table, title, page, pageCount, &readPosition);
}

// The web page of a bulletin; a bulletin without a title is named by its
// direction there.
std::string_view WebTitle(std::string_view title, bool inbound) {
  if (!title.empty()) return title;
  return inbound ? "Eingehende Mail-Sitzungen" : "Ausgehende Mail-Sitzungen";
}

// The web page of one direction's bulletin, with the link to the other's.
void WriteWebPage(Platform& sys, BulletinFile& file, const SessionTable& table, bool inbound,
                  const BulletinLayout& layout) {
  const PageTexts& t = file.texts;
  const Str& own = inbound ? layout.inboundName : layout.outboundName;
  const Str& other = inbound ? layout.outboundName : layout.inboundName;
  const Str otherPath = FormLinkPath(own.view(), other.view());
  HtmlPage page;
  page.title = WebTitle((inbound ? t.inboundTitle : t.outboundTitle).view(), inbound);
  page.otherTitle = WebTitle((inbound ? t.outboundTitle : t.inboundTitle).view(), !inbound);
  page.otherPath = otherPath.view();
  page.made = sys.Now();
  page.bbsName = layout.bbsName.view();  // the web page has room for all of it
  const std::string_view headings[6] = {t.startHeading.view(),   t.systemHeading.view(),
                                        t.addressHeading.view(), t.speedHeading.view(),
                                        t.sentHeading.view(),    t.receivedHeading.view()};
  for (int c = 0; c < 6; ++c) page.headings[c] = headings[c];
  page.day = layout.day;
  WriteHtmlFormOf(file.sys, file.stop, file.forms, table, page);
}

}  // namespace

BulletinsWritten WriteBulletins(Platform& sys, Console& con, const ErrorStop& stop,
                                const BulletinLayout& layout, SessionTables& tables,
                                int progressRow) {
  const PageTexts texts{layout.bbsName,      layout.inboundTitle,  layout.outboundTitle,
                        layout.startHeading, layout.systemHeading, layout.addressHeading,
                        layout.speedHeading, layout.sentHeading,   layout.receivedHeading};
  const Str directory = WithBackslash(layout.directory.view());
  BulletinFile inbound{sys, stop, texts, kNoFile, {}, {}};
  BulletinFile outbound{sys, stop, texts, kNoFile, {}, {}};
  CreateBulletin(inbound, directory.view(), layout.inboundName.view(), layout.forms);
  CreateBulletin(outbound, directory.view(), layout.outboundName.view(), layout.forms);

  ConGoTo(con, progressRow, 3);
  // Over "Verarbeite Logfiles...", in the console's language.
  constexpr Phrase kSorting{"Sortiere DatenArrays...    ", "Sorting data arrays...     "};
  ConWrite(con, kSorting(con.language));
  ConLineEnd(con);

  const int inboundCount = TableCount(tables.inbound);
  const int outboundCount = TableCount(tables.outbound);
  if (inboundCount > 0) SortSessions(tables.inbound, 1, static_cast<std::int16_t>(inboundCount));
  if (outboundCount > 0) SortSessions(tables.outbound, 1, static_cast<std::int16_t>(outboundCount));

  WriteAllPages(inbound, tables.inbound, texts.inboundTitle.view());
  if (layout.forms.html) WriteWebPage(sys, inbound, tables.inbound, true, layout);
  WriteAllPages(outbound, tables.outbound, texts.outboundTitle.view());
  if (layout.forms.html) WriteWebPage(sys, outbound, tables.outbound, false, layout);

  BulletinsWritten written;
  BulletinFile* files[2] = {&inbound, &outbound};
  CloseBulletins(files, directory.view(), written);
  return written;
}

}  // namespace mivok
