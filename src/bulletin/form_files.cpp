// The files of a bulletin's other forms during the run: created beside the
// bulletin, fed each line the bulletin gets, put in place with it.
//
// They go through the same calls as the bulletin itself (each one a new file
// that replaces the old one whole), and any failure stops the run the same
// way, with the error number and the form's name.
#include "bulletin/forms.h"
#include "errors/messages.h"

namespace mivok {

namespace {

constexpr FormKind kKinds[kFormKinds] = {FormKind::kAnsi, FormKind::kAscii, FormKind::kHtml};

// A form's file as the writers see it.
class FileOutput final : public FormOutput {
 public:
  FileOutput(Platform& sys, const ErrorStop& stop, BulletinForms& forms, int index)
      : sys_(sys), stop_(stop), forms_(forms), i_(index) {}
  void Write(std::string_view bytes) override {
    int err = sys_.Write(forms_.handles[i_], bytes.data(), bytes.size());
    if (err != kErrNone) RuntimeErrorStop(stop_, err, forms_.names[i_].view());
  }

 private:
  Platform& sys_;
  const ErrorStop& stop_;
  BulletinForms& forms_;
  int i_;
};

int IndexOf(FormKind kind) {
  return static_cast<int>(kind);
}

}  // namespace

void CreateForms(Platform& sys, const ErrorStop& stop, const FormsWanted& wanted,
                 BulletinForms& forms, std::string_view directory, std::string_view bulletinName) {
  for (FormKind kind : kKinds) {
    if (!wanted.Wants(kind)) continue;
    const int i = IndexOf(kind);
    forms.names[i] = directory;
    forms.names[i].Append(FormName(bulletinName, kind).view());
    int err = sys.CreateReplacement(forms.names[i].view(), &forms.handles[i]);
    if (err != kErrNone) RuntimeErrorStop(stop, err, forms.names[i].view());
  }
}

void WriteFormLines(Platform& sys, const ErrorStop& stop, BulletinForms& forms,
                    std::string_view avatarLine) {
  if (forms.handles[IndexOf(FormKind::kAnsi)] != kNoFile) {
    FileOutput out(sys, stop, forms, IndexOf(FormKind::kAnsi));
    WriteAnsiLine(avatarLine, out);
  }
  if (forms.handles[IndexOf(FormKind::kAscii)] != kNoFile) {
    FileOutput out(sys, stop, forms, IndexOf(FormKind::kAscii));
    WriteAsciiLine(avatarLine, forms.ascii, out);
  }
}

void WriteHtmlFormOf(Platform& sys, const ErrorStop& stop, BulletinForms& forms,
                     const SessionTable& table, const HtmlPage& page) {
  if (forms.handles[IndexOf(FormKind::kHtml)] == kNoFile) return;
  FileOutput out(sys, stop, forms, IndexOf(FormKind::kHtml));
  WriteHtmlForm(page, table, out);
}

Str FormName(std::string_view bulletinName, FormKind kind) {
  // The extension is what follows the last dot of the name's last part.
  std::size_t cut = bulletinName.size();
  for (std::size_t i = bulletinName.size(); i > 0; --i) {
    const char c = bulletinName[i - 1];
    if (c == '\\' || c == '/' || c == ':') break;
    if (c == '.') {
      cut = i - 1;
      break;
    }
  }
  Str name(bulletinName.substr(0, cut));
  name.Append(kind == FormKind::kAnsi ? ".ANS" : kind == FormKind::kAscii ? ".ASC" : ".HTM");
  return name;
}

namespace {

// The parts of a name between its separators, "." and empty ones left out,
// a part followed by ".." taken back with it.  A name of 255 characters has
// at most 128 parts.
struct NameParts {
  static constexpr int kMax = 128;
  std::string_view parts[kMax];
  int count = 0;
};

NameParts PartsOf(std::string_view name) {
  NameParts p;
  std::size_t begin = 0;
  while (begin <= name.size()) {
    std::size_t end = begin;
    while (end < name.size() && name[end] != '\\' && name[end] != '/') ++end;
    const std::string_view part = name.substr(begin, end - begin);
    if (part == ".." && p.count > 0 && p.parts[p.count - 1] != "..") {
      --p.count;
    } else if (!part.empty() && part != "." && p.count < NameParts::kMax) {
      p.parts[p.count++] = part;
    }
    begin = end + 1;
  }
  return p;
}

}  // namespace

Str FormLinkPath(std::string_view fromBulletin, std::string_view toBulletin) {
  const Str from = FormName(fromBulletin, FormKind::kHtml);
  const Str to = FormName(toBulletin, FormKind::kHtml);
  if (from.view().find(':') != std::string_view::npos ||
      to.view().find(':') != std::string_view::npos) {
    return Str();
  }
  const NameParts a = PartsOf(from.view());
  const NameParts b = PartsOf(to.view());
  // The directories the two names share need no step.
  const int fromDirParts = a.count - 1;
  int common = 0;
  while (common < fromDirParts && common < b.count - 1 && a.parts[common] == b.parts[common])
    ++common;
  Str path;
  std::size_t length = 0;
  for (int k = common; k < fromDirParts; ++k) {
    // The way back from a directory reached by ".." would need that
    // directory's own name, which the bulletin's name does not give.
    if (a.parts[k] == "..") return Str();
    path.Append("../");
    length += 3;
  }
  for (int k = common; k < b.count; ++k) {
    if (k > common) {
      path.Append('/');
      ++length;
    }
    path.Append(b.parts[k]);
    length += b.parts[k].size();
  }
  // A way longer than a name can be is no way.
  if (length > Str::capacity) return Str();
  return path;
}

}  // namespace mivok
