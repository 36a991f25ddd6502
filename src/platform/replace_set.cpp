// The set commit and its journal, over the Platform's file calls.
#include "platform/replace_set.h"

#include <cstdint>
#include <cstdio>

namespace mivok {

namespace {

constexpr int kMaxSet = 16;
constexpr std::string_view kJournalHead = "mivok journal 1\n";
constexpr std::string_view kJournalEnd = "end\n";

// ----- Copying a file's bytes (a keep where no link can be made, in place) -----

int Copy(Platform& sys, std::string_view from, std::string_view to) {
  FileHandle in = kNoFile, out = kNoFile;
  int err = sys.OpenRead(from, &in);
  if (err != kErrNone) return err;
  err = sys.Create(to, &out);
  char buf[8192];
  while (err == kErrNone) {
    std::size_t got = 0;
    err = sys.Read(in, buf, sizeof buf, &got);
    if (err != kErrNone || got == 0) break;
    err = sys.Write(out, buf, got);
  }
  if (out != kNoFile) {
    if (err == kErrNone) err = sys.Flush(out);
    const int closed = sys.Close(out);
    if (err == kErrNone) err = closed;
  }
  sys.Close(in);
  return err;
}

// ----- The journal's bytes -----

// A name as "<length>:<bytes>\n", so that any byte may stand in it.
int WriteName(Platform& sys, FileHandle h, std::string_view name) {
  char head[32];
  const int n = std::snprintf(head, sizeof head, "%zu:", name.size());
  int err = sys.Write(h, head, static_cast<std::size_t>(n));
  if (err == kErrNone && !name.empty()) err = sys.Write(h, name.data(), name.size());
  if (err == kErrNone) err = sys.Write(h, "\n", 1);
  return err;
}

struct Entry {
  ReplacementNames names;
  FileIdentity fresh;  // the new file, to know it again in the target's place
  bool device = false;
  bool done = false;  // put in place
};

int WriteEntry(Platform& sys, FileHandle h, const Entry& e) {
  char line[96];
  const int n =
      std::snprintf(line, sizeof line, "F %c%c %llu %llu\n", e.names.oldExists ? 'E' : '-',
                    e.names.inPlace ? 'P' : '-', static_cast<unsigned long long>(e.fresh.device),
                    static_cast<unsigned long long>(e.fresh.index));
  int err = sys.Write(h, line, static_cast<std::size_t>(n));
  if (err == kErrNone) err = WriteName(sys, h, e.names.target.view());
  if (err == kErrNone) err = WriteName(sys, h, e.names.temp.view());
  if (err == kErrNone) err = WriteName(sys, h, e.names.keep.view());
  return err;
}

// Reads a journal a byte at a time from a small buffer.
class JournalReader {
 public:
  JournalReader(Platform& sys, FileHandle h) : sys_(sys), h_(h) {}
  // The next byte; false at the end or on a read error.
  bool Next(char* c) {
    if (at_ == got_) {
      at_ = 0;
      got_ = 0;
      if (sys_.Read(h_, buf_, sizeof buf_, &got_) != kErrNone || got_ == 0) return false;
    }
    *c = buf_[at_++];
    return true;
  }
  // Bytes up to the next line end (not kept); false when there is none.
  bool Line(char* out, std::size_t room, std::size_t* len) {
    *len = 0;
    char c;
    while (Next(&c)) {
      if (c == '\n') return true;
      if (*len + 1 >= room) return false;
      out[(*len)++] = c;
    }
    return false;
  }
  // The end mark was read: the journal was written to its end.
  bool Complete() const { return sawEnd; }
  bool sawEnd = false;

  bool Name(LongPath* name) {
    std::size_t size = 0;
    char c;
    bool digits = false;
    while (Next(&c) && c >= '0' && c <= '9') {
      size = size * 10 + static_cast<std::size_t>(c - '0');
      digits = true;
      if (size >= LongPath::kCapacity) return false;
    }
    if (!digits || c != ':') return false;
    for (std::size_t i = 0; i < size; ++i)
      if (!Next(&name->data[i])) return false;
    name->len = size;
    name->data[size] = '\0';
    return Next(&c) && c == '\n';
  }

 private:
  Platform& sys_;
  FileHandle h_;
  char buf_[4096];
  std::size_t at_ = 0, got_ = 0;
};

bool ReadEntry(JournalReader& r, Entry* e) {
  char line[96];
  std::size_t len = 0;
  if (!r.Line(line, sizeof line, &len)) return false;
  line[len] = '\0';
  if (std::string_view(line, len) == kJournalEnd.substr(0, kJournalEnd.size() - 1)) {
    r.sawEnd = true;
    return false;
  }
  char exists = 0, inPlace = 0;
  unsigned long long device = 0, index = 0;
  if (std::sscanf(line, "F %c%c %llu %llu", &exists, &inPlace, &device, &index) != 4) return false;
  e->names.oldExists = exists == 'E';
  e->names.inPlace = inPlace == 'P';
  e->fresh.device = device;
  e->fresh.index = index;
  return r.Name(&e->names.target) && r.Name(&e->names.temp) && r.Name(&e->names.keep);
}

bool Same(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.index == b.index;
}

bool Exists(Platform& sys, std::string_view path) {
  FileIdentity id;
  return sys.Identify(path, &id) == kErrNone;
}

// ----- Steps of the commit -----

// Gives the old file its second name.
int Keep(Platform& sys, const ReplacementNames& n) {
  if (!n.oldExists) return kErrNone;
  if (!n.inPlace && !n.keepByCopy && sys.Link(n.target.view(), n.keep.view()) == kErrNone)
    return kErrNone;
  // No second name on this file system (or a file written in place, whose
  // bytes change under every name): a copy.
  return Copy(sys, n.target.view(), n.keep.view());
}

int Put(Platform& sys, Entry& e, bool* inPlace) {
  const ReplacementNames& n = e.names;
  if (n.inPlace) {
    *inPlace = true;
    return Copy(sys, n.temp.view(), n.target.view());
  }
  int err = sys.Rename(n.temp.view(), n.target.view());
  if (err == kErrAccessDenied && n.inPlaceWhenHeld && n.oldExists) {
    // Held open by a reader (the BBS showing it): written into instead.  Its
    // keep must then be a copy, as a second name would change with it.
    err = kErrNone;
    if (!n.keepByCopy) {
      sys.Remove(n.keep.view());
      err = Copy(sys, n.target.view(), n.keep.view());
    }
    if (err == kErrNone) {
      e.names.inPlace = true;
      *inPlace = true;
      err = Copy(sys, n.temp.view(), n.target.view());
    }
  }
  return err;
}

// Puts the old file back in its place (or takes away a new one that had
// none).
int PutBack(Platform& sys, const ReplacementNames& n) {
  if (!n.oldExists) return sys.Remove(n.target.view());
  if (n.inPlace) return Copy(sys, n.keep.view(), n.target.view());
  return sys.Rename(n.keep.view(), n.target.view());
}

void RemoveIfThere(Platform& sys, std::string_view path) {
  if (!path.empty() && Exists(sys, path)) sys.Remove(path);
}

}  // namespace

CommitResult CommitReplacements(Platform& sys, std::string_view journalDirectory,
                                const FileHandle* handles, int n, bool* inPlace) {
  CommitResult result;
  static Entry entries[kMaxSet];  // 12 KiB each: not on the stack
  if (n > kMaxSet) n = kMaxSet;
  auto fail = [&](int err, int index) {
    result.error = err;
    result.failed = index;
    return result;
  };
  // 1. Every new file whole on the disk.  A failure here leaves the new
  // files to the end of the run, which removes them.
  for (int i = 0; i < n; ++i) {
    inPlace[i] = false;
    Entry& e = entries[i];
    e = Entry();
    if (sys.DescribeReplacement(handles[i], &e.names) != kErrNone) {
      e.device = true;
      const int err = sys.Close(handles[i]);
      if (err != kErrNone) return fail(err, i);
      continue;
    }
    int err = sys.FinishReplacement(handles[i]);
    if (err == kErrNone) err = sys.Identify(e.names.temp.view(), &e.fresh);
    if (err != kErrNone) return fail(err, i);
  }
  // The last moment a request to end keeps every old file without a word.
  ConCheckBreak(sys.console());

  // 2. The journal.  Where the directory may not be written (every file then
  // goes in place), the set goes without one.
  FileHandle journal = kNoFile;
  if (!journalDirectory.empty()) {
    int err = sys.CreateJournal(journalDirectory, &journal, &result.journal);
    if (err == kErrAccessDenied || err == kErrWriteProtected) {
      journal = kNoFile;
      result.journal.Assign("");
    } else if (err != kErrNone) {
      return fail(err, -1);
    }
  }
  if (journal != kNoFile) {
    int err = sys.Write(journal, kJournalHead.data(), kJournalHead.size());
    for (int i = 0; i < n && err == kErrNone; ++i)
      if (!entries[i].device) err = WriteEntry(sys, journal, entries[i]);
    if (err == kErrNone) err = sys.Write(journal, kJournalEnd.data(), kJournalEnd.size());
    if (err == kErrNone) err = sys.Flush(journal);
    const int closed = sys.Close(journal);
    if (err == kErrNone) err = closed;
    if (err != kErrNone) {
      sys.Remove(result.journal.view());
      return fail(err, -1);
    }
  }

  // 3. A second name for each old file; 4. each new file in its place.
  int err = kErrNone, failed = -1;
  for (int i = 0; i < n && err == kErrNone; ++i) {
    if (entries[i].device) continue;
    err = Keep(sys, entries[i].names);
    if (err != kErrNone) failed = i;
  }
  sys.HoldBreaks(true);
  for (int i = 0; i < n && err == kErrNone; ++i) {
    Entry& e = entries[i];
    if (e.device) continue;
    err = Put(sys, e, &inPlace[i]);
    if (err != kErrNone) {
      failed = i;
    } else {
      e.done = true;
    }
  }
  // A failure puts back, last first, what was already replaced.
  bool whole = true;
  if (err != kErrNone) {
    for (int i = n - 1; i >= 0; --i) {
      if (!entries[i].done) continue;
      if (PutBack(sys, entries[i].names) != kErrNone) whole = false;
      inPlace[i] = false;
    }
  }
  // 5. The second names and the new files not in place go; the journal last,
  // unless something could not be put back: the next run tries again.
  for (int i = 0; i < n; ++i) {
    Entry& e = entries[i];
    if (e.device) continue;
    if (whole) {
      RemoveIfThere(sys, e.names.keep.view());
      if (!e.done || e.names.inPlace) RemoveIfThere(sys, e.names.temp.view());
    }
    sys.ForgetReplacement(handles[i]);
  }
  if (whole && journal != kNoFile) sys.Remove(result.journal.view());
  sys.HoldBreaks(false);
  if (err != kErrNone) return fail(err, failed);
  // A request to end that came meanwhile is acted on now: the set is new.
  ConCheckBreak(sys.console());
  return result;
}

int CommitReplacement(Platform& sys, FileHandle h, bool* inPlace) {
  return CommitReplacements(sys, {}, &h, 1, inPlace).error;
}

int RecoverInterruptedCommits(Platform& sys, std::string_view journalDirectory, LongPath* failed) {
  LongPath name;
  while (sys.LeftoverJournal(journalDirectory, &name)) {
    failed->Assign(name.view());
    FileHandle h = kNoFile;
    int err = sys.OpenRead(name.view(), &h);
    if (err != kErrNone) return err;
    static Entry entries[kMaxSet];
    int count = 0;
    bool complete = false;
    {
      JournalReader r(sys, h);
      char head[32];
      std::size_t len = 0;
      if (r.Line(head, sizeof head, &len) &&
          std::string_view(head, len) == kJournalHead.substr(0, kJournalHead.size() - 1)) {
        while (count < kMaxSet) {
          entries[count] = Entry();
          if (!ReadEntry(r, &entries[count])) break;
          ++count;
        }
        // A journal cut short was still being written: nothing was renamed.
        // ReadEntry took the end mark's line for an entry and failed on it.
        complete = r.Complete();
      }
    }
    sys.Close(h);
    // The last entry read when the journal was cut short may be cut too:
    // only whole entries are used, and without the end mark none is put back.
    for (int i = count - 1; i >= 0; --i) {
      const ReplacementNames& n = entries[i].names;
      if (complete) {
        FileIdentity now;
        const bool placed =
            sys.Identify(n.target.view(), &now) == kErrNone && Same(now, entries[i].fresh);
        // Where the new file is in place (or was being copied in), the old
        // one goes back; a target another run has replaced since stays.
        const bool back = n.inPlace ? Exists(sys, n.keep.view()) : placed;
        if (back) {
          err = PutBack(sys, n);
          if (err != kErrNone) {
            failed->Assign(n.target.view());
            return err;
          }
        }
      }
      RemoveIfThere(sys, n.keep.view());
      RemoveIfThere(sys, n.temp.view());
    }
    err = sys.Remove(name.view());
    if (err != kErrNone) return err;
  }
  return kErrNone;
}

}  // namespace mivok
