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

}  // namespace mivok
