// The in-memory platform: a DOS-like file system, handle table, call record
// and fault plan kept in the process, for tests and fuzzing.
#include "platform/platform_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text/helpers.h"

namespace mivok {

namespace {

// Reserve lays this many bytes behind each block and GuardsIntact reads them back, so a write up
// to 256 bytes past a block's end shows; one before its start does not.
constexpr std::size_t kGuardBytes = 256;
constexpr unsigned char kGuardByte = 0xA5;
constexpr FileHandle kFirstHandle = 5;  // 0-4 are the standard devices under DOS

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = UpCaseAscii(c);
  return u;
}

// "C:\A\B" -> "C:\A"; a drive's root has no parent.
std::string ParentOf(const std::string& key) {
  // For "C:\A" this gives "C:", two characters long, the length by which ParentError knows a root.
  // For "C:" itself it gives an empty string.
  std::size_t slash = key.rfind('\\');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// Letter case does not count; "*" stands for any run of characters, "?" for
// one, and "*.*" for every name, with or without a dot.
bool Matches(std::string_view pattern, std::string_view name) {
  // Walks both texts once and backs up only to the last star seen. With "A*C" and "ABCC", the star
  // first takes nothing, then "B", then "BC", until the final "C" falls on the name's last
  // character and both texts end together.
  if (pattern == "*.*") pattern = "*";
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || UpCaseAscii(pattern[p]) == UpCaseAscii(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star takes nothing at first; its place and the name's are kept so that a later
      // mismatch can come back here.
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // After a mismatch the last star takes one character more and the pattern behind it starts
      // again. Earlier stars need no second try: giving them more would only leave less of the
      // name for the rest.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up and trailing stars have been passed as empty runs; anything else left in
  // the pattern would still need a character.
  return p == pattern.size();
}

// The switch has no default label, so a compiler can warn when an Op is added without a word here.
// These words begin each line of Trace, which makes them part of what tests compare.
const char* OpName(Op op) {
  switch (op) {
    case Op::kFindFirst:
      return "find";
    case Op::kOpen:
      return "open";
    case Op::kRead:
      return "read";
    case Op::kCreate:
      return "create";
    case Op::kWrite:
      return "write";
    case Op::kClose:
      return "close";
    case Op::kRename:
      return "rename";
    case Op::kRemove:
      return "remove";
    case Op::kGetAttributes:
      return "get";
    case Op::kSetAttributes:
      return "set";
    case Op::kReserve:
      return "reserve";
    case Op::kRelease:
      return "release";
    case Op::kLink:
      return "link";
    case Op::kFlush:
      return "flush";
  }
  return "?";
}

}  // namespace

// ----- The fault plan. -----

FaultPlan& FaultPlan::Fail(Op op, int nth, int error, std::string_view path) {
  // nth counts from 1, because Planned raises the rule's count before comparing. An empty path
  // makes the rule count calls on every file. Like the other builders it returns the plan, so
  // rules can be chained.
  faults_.push_back(Fault{op, nth, false, error, std::string(path), nullptr});
  return *this;
}

// The repeat flag makes the nth matching call and each one after it fail, where Fail hits the nth
// alone.
FaultPlan& FaultPlan::FailFrom(Op op, int nth, int error, std::string_view path) {
  faults_.push_back(Fault{op, nth, true, error, std::string(path), nullptr});
  return *this;
}

// The error is 0, so the call goes on after the action unless another rule fails it. OpenRead, for
// one, looks the file up after Planned, so an action can make or remove the file just before it is
// opened.
FaultPlan& FaultPlan::Before(Op op, int nth, std::function<void()> action, std::string_view path) {
  faults_.push_back(Fault{op, nth, false, 0, std::string(path), std::move(action)});
  return *this;
}

// A running balance, not a fixed limit: Write draws on it, while emptying, replacing or removing a
// file pays back into it. While it is unset the disk has no end.
FaultPlan& FaultPlan::FillDiskAfter(std::size_t bytes) {
  diskFree_ = bytes;
  return *this;
}

// The path is kept as given and turned into a key at each check in Held, so a relative one follows
// the current directory of that moment.
FaultPlan& FaultPlan::DenySharing(std::string_view path, Share share) {
  held_.emplace_back(std::string(path), share);
  return *this;
}

// The sizes are upper limits used in rotation, with one turn shared by Read and ReadInPlace over
// all handles. With {3, 5} successive reads get at most 3, 5, 3, 5 bytes.
FaultPlan& FaultPlan::ShortReads(std::vector<std::size_t> sizes) {
  readSizes_ = std::move(sizes);
  readTurn_ = 0;
  return *this;
}

FaultPlan& FaultPlan::InPlace() {
  inPlace_ = true;
  return *this;
}

// Gives one line per call, such as "write C:\A.TXT 12 = 101" for a write of 12 bytes that met a
// full disk. The amount is what was asked for, not what was stored.
std::string Describe(const Call& call) {
  std::string s = OpName(call.op);
  if (!call.path.empty()) s += " " + call.path;
  char num[32];
  switch (call.op) {
    case Op::kRead:
    case Op::kWrite:
    case Op::kReserve:
      s += " " + std::to_string(call.amount);
      break;
    case Op::kSetAttributes:
      // Attributes are written in hex, at least two digits: read-only with archive gives "set
      // C:\A.TXT 0x21".
      std::snprintf(num, sizeof num, " 0x%02zX", call.amount);
      s += num;
      break;
    case Op::kRename:
    case Op::kLink:
      s += " " + call.to;
      break;
    default:
      break;
  }
  // Success adds nothing, so a line without "=" is a call that worked.
  if (call.result != 0) s += " = " + std::to_string(call.result);
  return s;
}

// ----- The file system. -----

struct MemoryPlatform::Node {
  // What makes it the same file under any name, with its drive.  Each drive
  // numbers its files from 1, as each file system numbers its own: a file on
  // D: may have the number of one on C:.
  std::uint64_t id = 0;
  // Kept besides the directory bit in attributes; the code that makes or changes a node has to
  // keep the two in step.
  bool directory = false;
  std::string name;  // the full path as first named
  std::string bytes;
  std::uint8_t attributes = 0;
};

// The state of one handle. Calls are recorded under key but counted by the fault plan under
// planKey; the two differ only for a replacement's new file, whose faults are planned on the file
// it will replace.
struct MemoryPlatform::Open {
  std::shared_ptr<Node> node;  // kept alive by the handle, as a removed file is
  // Fixed when the handle is made: a later rename of the file does not change the name its calls
  // are recorded under.
  std::string key;
  std::string planKey;  // the file the fault plan counts its calls on
  bool writing = false;
  // Shared by Read, ReadInPlace and Write, so a caller can go from reading in place to Read
  // without losing or repeating a byte.
  std::size_t pos = 0;
  bool readOnly = false;  // ReadInPlace declined: Read alone from here on
  std::string shown;      // the bytes ReadInPlace showed last, and those after them
};

MemoryPlatform::MemoryPlatform() {
  ConReset(con_, 80, 25, 1, 1, 0x07);
  con_.sys = this;
}

MemoryPlatform::~MemoryPlatform() {
  // blocks_ still holds blocks that were released but not yet freed, since Release only marks
  // them; FreeReleasedBlocks takes out what it deletes, so nothing is deleted twice here.
  for (auto& [block, size] : blocks_) delete[] static_cast<unsigned char*>(block);
}

// The components of a path after its drive, with "." and ".." applied.
static void Resolve(std::string_view rest, std::vector<std::string>& parts) {
  // Appends to what parts already holds, so a relative path can climb out of the current
  // directory's parts. "A\..\B\.\C" leaves B and C.
  std::size_t i = 0;
  while (i <= rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && rest[j] != '\\' && rest[j] != '/') ++j;
    std::string_view part = rest.substr(i, j - i);
    if (part == "..") {
      // At the root there is nothing to take off, and ".." is ignored.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    // Steps over the separator. At the end of the text this makes i one more than the size, which
    // is what ends the loop.
    i = j + 1;
  }
}

// The full name: drive, then each component after a backslash ("C:" for
// the root), letter case as given.
static std::string FullPath(std::string_view path, const std::string& cwd) {
  // The current directory must start with its drive, as in "C:\WORK". From there "..\Sub\a.txt"
  // becomes "C:\Sub\a.txt" and "D:x.txt" becomes "D:\x.txt".
  std::string drive = cwd.substr(0, 2);
  std::vector<std::string> parts;
  bool absolute = false;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    std::string d = Upper(path.substr(0, 2));
    path.remove_prefix(2);
    // A drive other than the current one is taken from its root.
    if (d != drive) absolute = true;
    // When the drive named is the current one, absolute stays false, so "C:x.txt" is still taken
    // from the current directory.
    drive = d;
  }
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) absolute = true;
  // The current directory's parts go in first; the path's own ".." then works on them.
  if (!absolute) Resolve(std::string_view(cwd).substr(2), parts);
  Resolve(path, parts);
  std::string full = drive;
  for (const std::string& p : parts) full += "\\" + p;
  return full;
}

std::string MemoryPlatform::FullName(std::string_view path) const {
  return FullPath(path, cwd_);
}

// The form under which nodes_ is searched: full path, capitals, no backslash at the end. Applied
// to a key it gives the same key back.
std::string MemoryPlatform::Key(std::string_view path) const {
  return Upper(FullPath(path, cwd_));
}

// The pointer is borrowed: it lasts as long as a name in nodes_ or an open handle holds the node.
MemoryPlatform::Node* MemoryPlatform::Find(const std::string& key) const {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : it->second.get();
}

int MemoryPlatform::ParentError(const std::string& key) const {
  std::string parent = ParentOf(key);
  // Roots have no node of their own, and this holds for any drive letter: a file on a drive not
  // used before can be created straight away.
  if (parent.size() == 2) return kErrNone;  // a drive's root is always there
  const Node* n = Find(parent);
  return n != nullptr && n->directory ? kErrNone : kErrPathNotFound;
}

// Keeps the two DOS answers apart: for "C:\A\B.TXT" it is 3 when C:\A is missing or is no
// directory, and 2 when just the file is missing.
int MemoryPlatform::MissingError(const std::string& key) const {
  return ParentError(key) != kErrNone ? kErrPathNotFound : kErrFileNotFound;
}

// Asks the plan about one call. Each rule that fits counts the call, even when an earlier rule has
// already failed it, so the counts do not depend on one another; the first error found is the one
// returned. An action must not add rules, as the loop is walking the list they would go into.
int MemoryPlatform::Planned(Op op, const std::string& key) {
  int error = kErrNone;
  for (FaultPlan::Fault& f : plan.faults_) {
    if (f.op != op || (!f.path.empty() && Key(f.path) != key)) continue;
    ++f.seen;
    // A rule set for one call fires when its count equals nth; a repeating one also fires for
    // every count above it.
    if (f.seen != f.nth && !(f.repeat && f.seen > f.nth)) continue;
    if (f.action) f.action();
    if (error == kErrNone) error = f.error;
  }
  return error;
}

// Compares Share values by size, so they must run from the mildest hold to the strictest: a file
// held against writing also counts as held against replacing.
bool MemoryPlatform::Held(const std::string& key, Share atLeast) const {
  for (const auto& [path, share] : plan.held_)
    if (Key(path) == key && share >= atLeast) return true;
  return false;
}

int MemoryPlatform::Record(Call call) {
  // Taken before the call is moved into the list. The result is returned whether recording is on
  // or off, so operations can end with "return Record(...)".
  int result = call.result;
  if (recording) calls.push_back(std::move(call));
  return result;
}

void MemoryPlatform::Truncate(Node& node) {
  // The room is given back before the clear, while the size is still known.
  if (plan.diskFree_) *plan.diskFree_ += node.bytes.size();
  node.bytes.clear();
}

// Numbers the node but does not enter it in nodes_; the caller sets its name and attributes and
// puts it there. Numbers are not handed out again after a file is removed.
std::shared_ptr<MemoryPlatform::Node> MemoryPlatform::NewNode(const std::string& key) {
  auto node = std::make_shared<Node>();
  node->id = ++lastId_[key.empty() ? ' ' : key[0]];
  return node;
}

int MemoryPlatform::NewHandle(std::shared_ptr<Node> node, const std::string& key, bool writing,
                              FileHandle* h) {
  // Checked before anything changes: on this error *h is not written, and callers take back what
  // they had made.
  if (static_cast<int>(handles_.size()) >= maxOpenFiles) return kErrTooManyOpenFiles;
  // The lowest free number is used, as DOS does: after 5 and 6 are opened and 5 is closed, the
  // next open gets 5 again.
  FileHandle next = kFirstHandle;
  while (handles_.count(next)) ++next;
  auto open = std::make_unique<Open>();
  open->node = std::move(node);
  open->key = key;
  open->planKey = key;
  open->writing = writing;
  handles_[next] = std::move(open);
  *h = next;
  return kErrNone;
}

MemoryPlatform::Open* MemoryPlatform::HandleOf(FileHandle h) {
  auto it = handles_.find(h);
  return it == handles_.end() ? nullptr : it->second.get();
}

bool MemoryPlatform::FindFirst(std::string_view path, std::uint8_t attrMask,
                               std::uint8_t* attributes) {
  std::string key = Key(path);
  int err = Planned(Op::kFindFirst, key);
  std::uint8_t found = 0;
  bool ok = false;
  // A bare root such as "C:" has no last part to search for and is never found.
  if (err == kErrNone && key.size() > 2) {
    std::string parent = ParentOf(key);
    // Wildcards count in the last part alone; the directory part has to equal the entry's parent
    // exactly.
    std::string pattern = key.substr(parent.size() + 1);
    for (const auto& [k, node] : nodes_) {
      if (ParentOf(k) != parent || !Matches(pattern, k.substr(parent.size() + 1))) continue;
      // Hidden, system and directory entries are found only when asked for.
      if ((node->attributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~attrMask) != 0)
        continue;
      found = node->attributes;
      ok = true;
      break;
    }
  }
  // The caller learns no more than found or not, so an error number from the plan is recorded as
  // file not found.
  Record({Op::kFindFirst, key, {}, kNoFile, attrMask, ok ? kErrNone : kErrFileNotFound});
  if (ok && attributes) *attributes = found;
  return ok;
}

Str MemoryPlatform::CurrentDirectory() {
  // cwd_ holds a root as "C:", the form FullPath builds on; the backslash is added only for the
  // outside.
  return Str(cwd_.size() == 2 ? cwd_ + "\\" : cwd_);
}

int MemoryPlatform::OpenRead(std::string_view path, FileHandle* h) {
  std::string key = Key(path);
  int err = Planned(Op::kOpen, key);
  if (err == kErrNone) {
    auto it = nodes_.find(key);
    if (it == nodes_.end()) {
      err = MissingError(key);
    } else if (it->second->directory || Held(key, Share::kDenyAll)) {
      err = kErrAccessDenied;
    } else {
      err = NewHandle(it->second, key, false, h);
    }
  }
  // *h is looked at on success only, since NewHandle leaves it unwritten when it fails.
  return Record({Op::kOpen, key, {}, err == kErrNone ? *h : kNoFile, 0, err});
}

int MemoryPlatform::Read(FileHandle h, char* buf, std::size_t n, std::size_t* got) {
  Open* o = HandleOf(h);
  // An unknown handle has an empty key, which no rule with a path can equal; rules without a path
  // still count the call.
  std::string key = o ? o->key : std::string();
  int err = Planned(Op::kRead, key);
  // Comes after the plan, so a break raised by a Before action is met in this same call. If it
  // ends the run, the call is not recorded.
  ConCheckBreak(con_);
  if (err == kErrNone) {
    if (o == nullptr) {
      err = kErrInvalidHandle;
    } else if (o->writing) {
      err = kErrAccessDenied;
    } else {
      std::size_t want = n;
      if (!plan.readSizes_.empty()) {
        want = std::min(want, plan.readSizes_[plan.readTurn_++ % plan.readSizes_.size()]);
      }
      const std::string& bytes = o->node->bytes;
      // The position can lie past the end if the file was emptied by a Create after this handle
      // read from it; testing that first keeps the subtraction from wrapping, and the read reports
      // the end of the file.
      std::size_t take = o->pos >= bytes.size() ? 0 : std::min(want, bytes.size() - o->pos);
      if (take) std::memcpy(buf, bytes.data() + o->pos, take);
      o->pos += take;
      *got = take;
    }
  }
  return Record({Op::kRead, key, {}, h, n, err});
}

bool MemoryPlatform::ReadInPlace(FileHandle h, std::size_t n, const char** data, std::size_t* got) {
  *data = nullptr;
  *got = 0;
  Open* o = HandleOf(h);
  // Neither the fault plan nor the call record sees a read in place: rules on kRead start counting
  // when the caller turns to Read.
  if (!plan.inPlace_ || o == nullptr || o->writing || o->readOnly) return false;
  ConCheckBreak(con_);
  std::size_t want = n;
  if (!plan.readSizes_.empty()) {
    want = std::min(want, plan.readSizes_[plan.readTurn_++ % plan.readSizes_.size()]);
  }
  // A copy, so that bytes another program appends cannot move them.
  const std::string& bytes = o->node->bytes;
  // The slack must be real file bytes too. In a file of 1000 bytes a first request for 512 needs
  // 640 and is served; the next would need 1152, so it is declined and Read gets the last 488. The
  // refusal holds for the rest of the handle's life.
  if (want == 0 || o->pos + want + kInPlaceSlack > bytes.size()) {
    o->readOnly = true;
    return false;
  }
  // The buffer is used again by the next read in place and goes with the handle, so the pointer
  // handed out lasts until then.
  o->shown.assign(bytes, o->pos, want + kInPlaceSlack);
  o->pos += want;
  *data = o->shown.data();
  *got = want;
  return true;
}

int MemoryPlatform::Create(std::string_view path, FileHandle* h) {
  std::string key = Key(path);
  int err = Planned(Op::kCreate, key);
  if (err == kErrNone) {
    auto it = nodes_.find(key);
    if (it == nodes_.end()) {
      err = ParentError(key);
      if (err == kErrNone) {
        auto node = NewNode(key);
        node->name = FullName(path);
        node->attributes = kAttrArchive;
        nodes_[key] = node;
        err = NewHandle(node, key, true, h);
        // With no handle to be had the new name is taken out again, so a failed create leaves no
        // empty file behind.
        if (err != kErrNone) nodes_.erase(key);
      }
    } else {
      Node& node = *it->second;
      // A create does not replace a directory, a read-only, hidden or system
      // file, or one another program keeps from being written.
      if (node.directory || (node.attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem)) ||
          Held(key, Share::kDenyWrite)) {
        err = kErrAccessDenied;
      } else {
        // The handle comes before the emptying: when too many files are open, the old content and
        // attributes are still there.
        err = NewHandle(it->second, key, true, h);
        if (err == kErrNone) {
          Truncate(node);
          node.attributes = kAttrArchive;
        }
      }
    }
  }
  return Record({Op::kCreate, key, {}, err == kErrNone ? *h : kNoFile, 0, err});
}

int MemoryPlatform::Write(FileHandle h, const char* data, std::size_t n) {
  Open* o = HandleOf(h);
  std::string key = o ? o->key : std::string();
  // A replacement's writes are counted on the file it will replace, so a test can plan faults
  // without knowing the temporary name.
  int err = Planned(Op::kWrite, o ? o->planKey : key);
  ConCheckBreak(con_);  // as the real systems do: a pending break ends the run here
  if (err == kErrNone) {
    if (o == nullptr) {
      err = kErrInvalidHandle;
    } else if (!o->writing) {
      err = kErrAccessDenied;
    } else {
      std::string& bytes = o->node->bytes;
      std::size_t fit = n;
      if (plan.diskFree_) {
        // Only new bytes take room: overwriting within the file does not.
        std::size_t grow = o->pos + n > bytes.size() ? o->pos + n - bytes.size() : 0;
        if (grow > *plan.diskFree_) {
          // Stores the part that fits and still reports the error: with 10 bytes free, writing 15
          // to an empty file gives 15 - (15 - 10) = 10 bytes stored, nothing free and
          // kErrDiskWrite.
          fit = n - (grow - *plan.diskFree_);
          err = kErrDiskWrite;
        }
        *plan.diskFree_ -= std::min(grow, *plan.diskFree_);
      }
      // The file may have been emptied through another handle since the last write; the gap up to
      // this handle's position is filled with zero bytes.
      if (o->pos > bytes.size()) bytes.resize(o->pos, '\0');
      // Overwrites what lies under the new bytes and grows the file by the rest: at position 8 of
      // a 10-byte file, 5 bytes replace 2 and the size becomes 13.
      bytes.replace(o->pos, std::min(fit, bytes.size() - o->pos), data, fit);
      o->pos += fit;
    }
  }
  return Record({Op::kWrite, key, {}, h, n, err});
}

int MemoryPlatform::Close(FileHandle h) {
  Open* o = HandleOf(h);
  // A copy, because the erase below destroys the handle's state before the call is recorded.
  std::string key = o ? o->key : std::string();
  int err = Planned(Op::kClose, o ? o->planKey : key);
  // A failed close gives the handle back all the same, as the systems do.
  if (o == nullptr) {
    err = kErrInvalidHandle;
  } else {
    handles_.erase(h);
  }
  return Record({Op::kClose, key, {}, h, 0, err});
}

int MemoryPlatform::Rename(std::string_view from, std::string_view to) {
  // A replacement's new file counts as the file it replaces.
  const std::string key = Key(from);
  // Only the plan is asked under the target's name; the record still shows the temporary one.
  for (const Replacement& r : pending_)
    if (r.temp == key) return RenameAs(from, to, r.target);
  return RenameAs(from, to, key);
}

int MemoryPlatform::RenameAs(std::string_view from, std::string_view to,
                             const std::string& planKey) {
  std::string key = Key(from);
  std::string target = Key(to);
  int err = Planned(Op::kRename, planKey);
  if (err == kErrNone) {
    auto it = nodes_.find(key);
    Node* old = Find(target);
    if (it == nodes_.end()) {
      err = MissingError(key);
    } else if (ParentError(target) != kErrNone) {
      err = kErrPathNotFound;
    } else if (it->second->directory || Held(key, Share::kDenyReplace) ||
               Held(target, Share::kDenyReplace) ||
               (old != nullptr && old != it->second.get() &&
                (old->directory || (old->attributes & kAttrReadOnly)))) {
      // A read-only file may be renamed but not replaced. The old file's bits are not tested when
      // both names lead to the same node, as with a change of letter case or a link.
      err = kErrAccessDenied;
    } else if (key != target) {
      // The file replaces one of the new name in one step; handles open on
      // the replaced file keep reading what it held.
      if (old != nullptr && plan.diskFree_) *plan.diskFree_ += old->bytes.size();
      // This second reference keeps the node alive, as erasing its entry drops the one in the map
      // and makes the iterator unusable.
      auto node = it->second;
      nodes_.erase(it);
      node->name = FullName(to);
      nodes_[target] = node;
    } else {
      it->second->name = FullName(to);  // a change of letter case only
    }
  }
  return Record({Op::kRename, key, target, kNoFile, 0, err});
}

int MemoryPlatform::Remove(std::string_view path) {
  std::string key = Key(path);
  int err = Planned(Op::kRemove, key);
  if (err == kErrNone) {
    auto it = nodes_.find(key);
    if (it == nodes_.end()) {
      err = MissingError(key);
    } else if (it->second->directory || (it->second->attributes & kAttrReadOnly) ||
               Held(key, Share::kDenyReplace)) {
      err = kErrAccessDenied;
    } else {
      if (plan.diskFree_) *plan.diskFree_ += it->second->bytes.size();
      // Only the name goes: an open handle or a second name made by Link keeps the node and its
      // bytes.
      nodes_.erase(it);
    }
  }
  return Record({Op::kRemove, key, {}, kNoFile, 0, err});
}

int MemoryPlatform::CreateReplacement(std::string_view path, FileHandle* h) {
  const std::string target = Key(path);
  const Node* old = Find(target);
  const std::string targetName = old ? old->name : FullName(path);
  std::string tempName, keepName;
  for (int k = 1;; ++k) {
    // For process 7 and "C:\OUT\A.HTM" the names are "C:\OUT\A.HTM.mivok-7.tmp" and the same with
    // ".old". If either is taken both move on to "-7-2", so a pair always carries one mark.
    const std::string mark =
        ".mivok-" + std::to_string(processId) + (k == 1 ? std::string() : "-" + std::to_string(k));
    tempName = targetName + mark + ".tmp";
    keepName = targetName + mark + ".old";
    if (Find(Key(tempName)) == nullptr && Find(Key(keepName)) == nullptr) break;
  }
  const std::string temp = Key(tempName);
  // The plan is asked about the target, while the call is recorded below under the temporary name.
  int err = Planned(Op::kCreate, target);
  // What a create of the name itself would refuse stays refused.
  if (err == kErrNone && old != nullptr &&
      (old->directory || (old->attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem)))) {
    err = kErrAccessDenied;
  }
  // The new file lies in the target's own directory, so this one check serves both names.
  if (err == kErrNone) err = ParentError(target);
  if (err == kErrNone) {
    auto node = NewNode(temp);
    node->name = tempName;
    node->attributes = kAttrArchive;
    nodes_[temp] = node;
    err = NewHandle(node, temp, true, h);
    if (err != kErrNone) {
      nodes_.erase(temp);
    } else {
      // From here on Write, Flush and Close on this handle count as calls on the target.
      handles_[*h]->planKey = target;
      Replacement r{*h, temp, target, {}};
      r.names.target.Assign(targetName);
      r.names.temp.Assign(tempName);
      r.names.keep.Assign(keepName);
      r.names.oldExists = old != nullptr;
      // Held by a reader that lets others write: written into instead.
      r.names.inPlaceWhenHeld =
          Held(target, Share::kDenyReplace) && !Held(target, Share::kDenyWrite);
      // The entry outlives the handle: it stays until the replacement is forgotten, the process is
      // killed or the run's end removes the file.
      pending_.push_back(std::move(r));
    }
  }
  return Record({Op::kCreate, temp, {}, err == kErrNone ? *h : kNoFile, 0, err});
}

int MemoryPlatform::DescribeReplacement(FileHandle h, ReplacementNames* names) {
  for (const Replacement& r : pending_) {
    if (r.handle != h) continue;
    *names = r.names;
    return kErrNone;
  }
  return kErrInvalidHandle;
}

int MemoryPlatform::FinishReplacement(FileHandle h) {
  // The entry in pending_ stays, so DescribeReplacement still answers for the closed handle and
  // Rename still knows the temporary name.
  return Close(h);
}

void MemoryPlatform::ForgetReplacement(FileHandle h) {
  // Drops the entry alone; the files and the handle are left as they are.
  std::erase_if(pending_, [h](const Replacement& r) { return r.handle == h; });
}

int MemoryPlatform::Link(std::string_view existing, std::string_view newName) {
  const std::string key = Key(existing);
  const std::string to = Key(newName);
  int err = Planned(Op::kLink, key);
  if (err == kErrNone) {
    auto it = nodes_.find(key);
    if (it == nodes_.end()) {
      err = MissingError(key);
    } else if (ParentError(to) != kErrNone) {
      err = kErrPathNotFound;
    } else if (it->second->directory || Find(to) != nullptr) {
      // Unlike Rename, a link never replaces: a new name already in use is refused.
      err = kErrAccessDenied;
    } else {
      nodes_[to] = it->second;  // one file, two names
    }
  }
  return Record({Op::kLink, key, to, kNoFile, 0, err});
}

// There is nothing to write out in memory; the call exists so that the plan can fail it and the
// record shows its place among the writes and renames.
int MemoryPlatform::Flush(FileHandle h) {
  Open* o = HandleOf(h);
  std::string key = o ? o->key : std::string();
  int err = Planned(Op::kFlush, o ? o->planKey : key);
  if (err == kErrNone && o == nullptr) err = kErrInvalidHandle;
  return Record({Op::kFlush, key, {}, h, 0, err});
}

int MemoryPlatform::CreateJournal(std::string_view directory, FileHandle* h, LongPath* name) {
  std::string dir = FullName(directory);
  for (int k = 1;; ++k) {
    // FullName drops a separator at the end of the directory, so one is put back here: "C:\OUT\"
    // gives "C:\OUT\.mivok-7.jnl" for process 7, then "-7-2" if that exists. Names in use are
    // skipped because Create would empty them.
    const std::string n = dir + "\\.mivok-" + std::to_string(processId) +
                          (k == 1 ? std::string() : "-" + std::to_string(k)) + ".jnl";
    if (Find(Key(n)) != nullptr) continue;
    name->Assign(n);
    return Create(n, h);
  }
}

bool MemoryPlatform::LeftoverJournal(std::string_view directory, LongPath* name) {
  const std::string dir = Key(directory);
  // In capitals, because it is compared with keys.
  const std::string mine = ".MIVOK-" + std::to_string(processId);
  for (const auto& [key, node] : nodes_) {
    if (node->directory || ParentOf(key) != dir) continue;
    const std::string base = key.substr(dir.size() + 1);
    if (base.rfind(".MIVOK-", 0) != 0 || base.size() < 4 ||
        base.compare(base.size() - 4, 4, ".JNL") != 0) {
      continue;
    }
    // This process's own (it has none before it writes) is no leftover.
    if (base.compare(0, mine.size(), mine) == 0 &&
        (base.size() == mine.size() + 4 || base[mine.size()] == '-')) {
      // For process 1, ".MIVOK-1.JNL" and ".MIVOK-1-2.JNL" are its own, while ".MIVOK-12.JNL"
      // belongs to process 12: after the mark must come the ending or a dash.
      continue;
    }
    name->Assign(node->name);
    return true;
  }
  return false;
}

void MemoryPlatform::HoldBreaks(bool hold) {
  // A plain flag, not a depth: one call with false ends the hold however often it was asked for.
  // holds counts the requests to hold.
  breaksHeld = hold;
  if (hold) ++holds;
}

// Plays a run killed outright: handles and pending entries vanish but the files stay, so temporary
// files and journals are left lying. The new process number makes LeftoverJournal see those
// journals as another run's.
void MemoryPlatform::KillProcess() {
  handles_.clear();
  pending_.clear();
  breaksHeld = false;
  ++processId;
}

int MemoryPlatform::Identify(std::string_view path, FileIdentity* id) {
  const std::string key = Key(path);
  const Node* node = Find(key);
  *id = FileIdentity();
  if (node == nullptr) {
    // Where it would be made: the directory, and the name in it.
    const int err = MissingError(key);
    if (err == kErrFileNotFound) {
      const std::string parent = ParentOf(key);
      const Node* dir = Find(parent);
      id->exists = false;
      id->device = static_cast<unsigned char>(key[0]);
      // A root has no node and is given 0, a number no file gets, as files count from 1.
      id->index = dir ? dir->id : 0;
      // Cut from the key, so it is in capitals and two spellings of one future file compare equal.
      std::snprintf(id->name, sizeof id->name, "%s", key.substr(parent.size() + 1).c_str());
    }
    return err;
  }
  id->device = static_cast<unsigned char>(key[0]);
  id->index = node->id;
  id->regular = !node->directory;
  return kErrNone;
}

void MemoryPlatform::RemovePendingReplacements() {
  // While a set is put in place its files are the journal's.
  if (breaksHeld) return;
  for (const Replacement& r : pending_) {
    // Does nothing if FinishReplacement has already closed the handle.
    handles_.erase(r.handle);
    // Once renamed into place the file is no longer under its temporary name, and the target is
    // left alone.
    if (auto temp = nodes_.find(r.temp); temp != nodes_.end()) {
      if (plan.diskFree_) *plan.diskFree_ += temp->second->bytes.size();
      nodes_.erase(temp);
    }
    // Recorded here by hand, since the removal does not go through Remove and no planned fault can
    // stop it.
    Record({Op::kRemove, r.temp, {}, kNoFile, 0, kErrNone});
  }
  pending_.clear();
}

int MemoryPlatform::GetAttributes(std::string_view path, std::uint16_t* attributes) {
  std::string key = Key(path);
  int err = Planned(Op::kGetAttributes, key);
  if (err == kErrNone) {
    const Node* n = Find(key);
    if (n == nullptr) {
      err = MissingError(key);
    } else {
      *attributes = n->attributes;
    }
  }
  return Record({Op::kGetAttributes, key, {}, kNoFile, 0, err});
}

int MemoryPlatform::SetAttributes(std::string_view path, std::uint16_t attributes) {
  std::string key = Key(path);
  int err = Planned(Op::kSetAttributes, key);
  if (err == kErrNone) {
    Node* n = Find(key);
    if (n == nullptr) {
      err = MissingError(key);
    } else if (attributes & (kAttrDirectory | kAttrVolume)) {
      // Directory and volume bits cannot be set on a name.
      err = kErrAccessDenied;
    } else {
      // The directory bit comes from the node, not the caller: setting 0x01 on a directory stores
      // 0x11. Bits outside the four that can be set are dropped.
      n->attributes = static_cast<std::uint8_t>(
          (attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive)) |
          (n->directory ? kAttrDirectory : 0));
    }
  }
  return Record({Op::kSetAttributes, key, {}, kNoFile, attributes, err});
}

Str MemoryPlatform::GetEnv(const char* name) {
  auto it = env.find(name);
  return Str(it == env.end() ? std::string_view() : std::string_view(it->second));
}

std::size_t MemoryPlatform::LargestFreeBlock(std::size_t wanted) {
  // freeMemory is a figure for tests to set; Reserve does not draw on it, so blocks already taken
  // do not lower the answer.
  return freeMemory < wanted ? freeMemory : wanted;
}

void* MemoryPlatform::Reserve(std::size_t bytes) {
  // Memory has no path, so only rules without one can fail a reservation.
  int err = Planned(Op::kReserve, {});
  void* block = nullptr;
  if (err == kErrNone) {
    auto* p = new unsigned char[bytes + kGuardBytes];
    std::memset(p + bytes, kGuardByte, kGuardBytes);
    block = p;
    // The size without the guard, which tells GuardsIntact where the guard begins.
    blocks_[block] = bytes;
    reserved.push_back(block);
  }
  Record({Op::kReserve, {}, {}, kNoFile, bytes, err});
  return block;
}

void MemoryPlatform::Release(void* block) {
  // A block never reserved, a null one or one released before is recorded with kErrInvalidHandle.
  // This is looked up before the block joins the released list, where it would otherwise find
  // itself. The memory is kept, so its guard can still be checked.
  bool known = std::find(reserved.begin(), reserved.end(), block) != reserved.end() &&
               std::find(released.begin(), released.end(), block) == released.end();
  released.push_back(block);
  Record({Op::kRelease, {}, {}, kNoFile, 0, known ? kErrNone : kErrInvalidHandle});
}

bool MemoryPlatform::GuardsIntact() const {
  for (const auto& [block, size] : blocks_) {
    const unsigned char* g = static_cast<const unsigned char*>(block) + size;
    for (std::size_t k = 0; k < kGuardBytes; ++k)
      if (g[k] != kGuardByte) return false;
  }
  return true;
}

void MemoryPlatform::FreeReleasedBlocks() {
  for (void* block : released) {
    auto it = blocks_.find(block);
    // A block released twice is listed twice; the second time it is gone from blocks_ and is
    // passed over, not deleted again.
    if (it == blocks_.end()) continue;
    delete[] static_cast<unsigned char*>(block);
    blocks_.erase(it);
  }
  // Freed addresses leave both lists, because a later Reserve may get the same address and must
  // not be taken for a block already released.
  std::erase_if(reserved, [this](void* b) { return blocks_.count(b) == 0; });
  released.clear();
}

void MemoryPlatform::Exit(int code) {
  RemovePendingReplacements();
  // The process lives on: the run ends as an exception that the test catches, after the unfinished
  // new files are gone.
  throw RunEnded{code};
}

void MemoryPlatform::ExitBySignal(int signal) {
  RemovePendingReplacements();
  // The code follows the shell's custom of 128 plus the signal number: SIGTERM, 15, gives 143.
  throw RunEnded{128 + signal, signal};
}

void MemoryPlatform::WriteErrorLine(std::string_view line) {
  errorOutput.append(line);
  errorOutput += '\n';
}

// ----- Setting the scene and looking at the result. -----

void MemoryPlatform::AddDirectory(std::string_view path, std::uint8_t attributes) {
  // For "C:\A\B" the loop makes "C:\A" and then "C:\A\B"; a bare root has no backslash and makes
  // nothing. Directories already there keep their attributes, except the last, which takes the
  // ones given.
  std::string full = FullName(path);
  // Every directory on the way, from the root down.
  for (std::size_t at = full.find('\\'); at != std::string::npos;) {
    std::size_t next = full.find('\\', at + 1);
    std::string part = full.substr(0, next);
    std::string key = Upper(part);
    bool last = next == std::string::npos;
    auto& node = nodes_[key];
    if (!node) {
      node = NewNode(key);
      node->directory = true;
      node->name = part;
      node->attributes = kAttrDirectory;
    }
    if (last) node->attributes = static_cast<std::uint8_t>(attributes | kAttrDirectory);
    at = next;
  }
}

void MemoryPlatform::AddFile(std::string_view path, std::string_view bytes,
                             std::uint8_t attributes) {
  std::string full = FullName(path);
  std::string parent = ParentOf(full);
  if (parent.size() > 2) AddDirectory(parent);
  auto& node = nodes_[Upper(full)];
  // An existing node is filled anew rather than exchanged, so it keeps its number and open handles
  // see the new bytes. Neither plan, record nor disk room is touched.
  if (!node) node = NewNode(Upper(full));
  node->directory = false;
  node->name = full;
  node->bytes.assign(bytes);
  node->attributes = attributes;
}

void MemoryPlatform::AppendToFile(std::string_view path, std::string_view bytes) {
  std::string key = Key(path);
  auto it = nodes_.find(key);
  if (it == nodes_.end()) {
    AddFile(path, bytes);
  } else {
    // Grows the file as another program would: handles already open on it can read the added
    // bytes.
    it->second->bytes.append(bytes);
  }
}

void MemoryPlatform::SetCurrentDirectory(std::string_view path) {
  std::string full = FullName(path);
  if (full.size() > 2) AddDirectory(full);
  const Node* n = Find(Upper(full));
  // Takes the spelling under which the directory was first made, whatever letter case is given
  // here.
  cwd_ = n ? n->name : full;
}

void MemoryPlatform::StartScreen(int row, int col, std::uint8_t attr) {
  ConReset(con_, 80, 25, row, col, attr);
}

bool MemoryPlatform::Exists(std::string_view path) const {
  return Find(Key(path)) != nullptr;
}

std::string MemoryPlatform::Contents(std::string_view path) const {
  const Node* n = Find(Key(path));
  // A missing file and an empty one look alike here; Exists tells them apart.
  return n ? n->bytes : std::string();
}

std::uint8_t MemoryPlatform::AttributesOf(std::string_view path) const {
  const Node* n = Find(Key(path));
  return n ? n->attributes : 0;
}

std::vector<std::string> MemoryPlatform::Files(std::string_view directory) const {
  // The backslash at the end keeps "C:\A" from matching "C:\AB\X". Files in deeper directories are
  // listed too, and an empty directory lists every file.
  std::string dir = directory.empty() ? std::string() : Key(directory) + "\\";
  std::vector<std::string> files;
  for (const auto& [key, node] : nodes_)
    if (!node->directory && key.compare(0, dir.size(), dir) == 0) files.push_back(node->name);
  return files;
}

std::vector<std::string> MemoryPlatform::OpenHandles() const {
  std::vector<std::string> open;
  // The node's present name, so a renamed file shows its new one; a removed file is listed as long
  // as it is open.
  for (const auto& [h, o] : handles_) open.push_back(o->node->name);
  return open;
}

std::vector<std::string> MemoryPlatform::Trace(std::initializer_list<Op> ops) const {
  // With no ops given, every recorded call is described, in the order made.
  std::vector<std::string> lines;
  for (const Call& c : calls)
    if (ops.size() == 0 || std::find(ops.begin(), ops.end(), c.op) != ops.end())
      lines.push_back(Describe(c));
  return lines;
}

}  // namespace mivok
