#include "platform/core/namecache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/pathmap.h"
#include "platform/core/winnames.h"
#include "platform/core/writeaccess.h"

namespace {

constexpr size_t kmaxfolders = 256;  // folders held at once; the least recently used goes first
constexpr uint32_t kwatchmask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;
// The watch of a folder on a trusted path (below), in a queue of its own: the folder itself moved,
// removed or changed in its attributes (its permissions). Its children's attribute changes come
// too (the kernel tells them with the folder's own) and are passed over.
constexpr uint32_t kguardmask = IN_MOVE_SELF | IN_DELETE_SELF | IN_ATTRIB | IN_ONLYDIR | IN_MASK_ADD;
// Added to the watch of the folder holding a name where a path could not be vouched for (missing, a
// link, not a folder): names made, removed and moved there, after which the path is checked again.
constexpr uint32_t knamesmask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_MASK_ADD;

std::string foldascii(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// A set of names in one block of text and one table of places: a folder's plain names (their own
// Windows names, most names of most folders) need no more than membership, and tens of thousands
// of them fill and go without an allocation each.
class nameset {
 public:
  size_t size() const { return live_; }
  void reserve(size_t n) {
    if (n * 2 > slots_.size()) rehash(n * 2);
    pool_.reserve(n * 16);
    at_.reserve(n);
  }
  bool contains(std::string_view n) const { return !slots_.empty() && slots_[probe(n, hashof(n))] > kdead; }
  // Whether the set holds a name, and then the type its folder's reading gave it (DT_UNKNOWN when
  // it was made since).
  bool find(std::string_view n, unsigned char& type) const {
    if (slots_.empty()) return false;
    const uint32_t s = slots_[probe(n, hashof(n))];
    if (s <= kdead) return false;
    type = at_[s - 2].type;
    return true;
  }
  // True when the name is new; a name held already takes the type given.
  bool insert(std::string_view n, unsigned char type = DT_UNKNOWN) {
    if ((used_ + 1) * 2 > slots_.size()) rehash(std::max<size_t>(64, live_ * 4));
    const uint32_t h = hashof(n);
    const size_t i = probe(n, h);
    if (slots_[i] > kdead) {
      at_[slots_[i] - 2].type = type;
      return false;
    }
    const size_t j = firstfree(h);
    if (slots_[j] == kempty) ++used_;
    at_.push_back(place{static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(n.size()), h, type});
    pool_.append(n);
    slots_[j] = static_cast<uint32_t>(at_.size()) + 1;
    ++live_;
    return true;
  }
  bool erase(std::string_view n) {
    if (slots_.empty()) return false;
    const size_t i = probe(n, hashof(n));
    if (slots_[i] <= kdead) return false;
    at_[slots_[i] - 2].length = kgone;
    slots_[i] = kdead;
    --live_;
    return true;
  }
  void clear() {
    pool_.clear();
    at_.clear();
    slots_.clear();
    live_ = used_ = 0;
  }
  template <class F>
  void each(F f) const {
    for (const place& p : at_)
      if (p.length != kgone) f(std::string_view(pool_).substr(p.at, p.length));
  }

 private:
  static constexpr uint32_t kempty = 0, kdead = 1, kgone = ~0u;
  struct place {
    uint32_t at, length, hash;
    unsigned char type;
  };
  static uint32_t hashof(std::string_view n) { return static_cast<uint32_t>(std::hash<std::string_view>()(n)); }
  std::string_view nameat(uint32_t slot) const {
    const place& p = at_[slot - 2];
    return std::string_view(pool_).substr(p.at, p.length);
  }
  // The slot holding `n`, or the empty slot that ends its probe.
  size_t probe(std::string_view n, uint32_t h) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const uint32_t s = slots_[i];
      if (s == kempty) return i;
      if (s > kdead && at_[s - 2].hash == h && nameat(s) == n) return i;
    }
  }
  size_t firstfree(uint32_t h) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask)
      if (slots_[i] <= kdead) return i;
  }
  void rehash(size_t want) {
    size_t n = 64;
    while (n < want) n *= 2;
    std::string pool;
    std::vector<place> at;
    pool.reserve(pool_.size());
    at.reserve(live_);
    for (const place& p : at_)
      if (p.length != kgone) {
        at.push_back(place{static_cast<uint32_t>(pool.size()), p.length, p.hash, p.type});
        pool.append(pool_, p.at, p.length);
      }
    pool_ = std::move(pool);
    at_ = std::move(at);
    slots_.assign(n, kempty);
    for (size_t k = 0; k < at_.size(); ++k) slots_[firstfree(at_[k].hash)] = static_cast<uint32_t>(k) + 2;
    used_ = live_ = at_.size();
  }
  std::string pool_;
  std::vector<place> at_;
  std::vector<uint32_t> slots_;  // 0 empty, 1 removed, else 2 + the place's number
  size_t live_ = 0, used_ = 0;
};

struct nameinfo {
  std::string base;  // the Windows form before the folder is considered; empty when it is the name itself
  std::string win;   // the name this folder gives it; empty when that is the base
  plat__namekind kind = plat__namekind::same;
  ino_t ino = 0;  // its inode as the folder's reading listed it; 0 when made since (or not told)
  unsigned char type = DT_UNKNOWN;  // its type as the reading listed it (DT_UNKNOWN when made since)
};

// Names by Linux name, looked up by any view of the text.
struct namehash {
  using is_transparent = void;
  size_t operator()(std::string_view n) const { return std::hash<std::string_view>()(n); }
};
using nametable = std::unordered_map<std::string, nameinfo, namehash, std::equal_to<>>;

struct foldernames {
  int wd = -1;  // notification watch; -1 when the time stamps decide
  struct timespec mtim {}, ctim {};
  struct timespec began {};  // wall clock when the read began
  uint64_t used = 0;
  uint64_t changed = 0;  // the change count (g_changes) when its names last changed
  // Listings under way that read the folder themselves and hand their names over, each known by the
  // descriptor it reads through (held open from its beginning to its hand-over), with the number of
  // notes kept when it began and the time its reading began. While any is under way the names held
  // are not the folder's, and the notes that come in are kept in order; a listing's names are taken
  // with the notes that came after its own beginning applied on top, so however many listings of the
  // folder overlap, each one's names miss no change.
  struct listing {
    int fd;
    size_t since;
    struct timespec began;
  };
  std::vector<listing> listings;
  std::vector<std::pair<uint32_t, std::string>> notes;  // (the note's mask, name)
  bool pending() const { return !listings.empty(); }
  // The name of the last note when it was a move to this folder ("" else): a move away of that
  // same name right after it may be the other half of an exchange.
  std::string movedto;
  // A rename told its first notes here: its others may not have come yet (see waitmoves).
  bool moving = false;
  uint64_t readat = 0;  // the drains begun (g_drains) when the folder was last read
  nameset plain;  // names that are their own Windows names
  nametable names;  // the other names, by Linux name
  // Linux name with ASCII letters folded -> the names that fold to it; made on the first lookup that
  // needs it (a listing never does), then kept with the names.
  std::unordered_map<std::string, std::vector<std::string>> byfold;
  bool folded = false;
  // Names whose Windows form is not their bytes, in byte order, and the Windows names they were
  // given (exactly and folded), made again after any change of the folder's names.
  std::set<std::string> changing;
  std::unordered_map<std::string, std::string> bywin;
  std::unordered_map<std::string, std::vector<std::string>> byfoldwin;  // made on the first lookup that needs it
  bool foldedwin = false;
  bool dirty = false;

  // Adds a name; `memo` may hold its form from an earlier reading (transliteration takes a while).
  void add(std::string_view linuxname, const nametable* memo = nullptr,
           ino_t ino = 0, unsigned char type = DT_UNKNOWN) {
    if (plat__nameplain(linuxname)) {
      // Its own form; it may take the name a changing one was given.
      if (plain.insert(linuxname, type)) {
        if (folded) byfold[foldascii(std::string(linuxname))].emplace_back(linuxname);
        dirty = dirty || !changing.empty();
      }
      return;
    }
    auto [at, made] = names.try_emplace(std::string(linuxname));
    nameinfo& ni = at->second;
    ni.ino = ino;  // when it was there: made anew over the name (a move onto it), another file now
    ni.type = type;
    if (!made) return;
    const std::string& n = at->first;
    if (folded) byfold[foldascii(n)].push_back(n);
    std::string b;
    const nameinfo* was = nullptr;
    if (memo) {
      auto m = memo->find(n);
      if (m != memo->end()) was = &m->second;
    }
    if (was) {
      ni.kind = was->kind;
      b = was->base.empty() ? n : was->base;
    } else {
      b = plat__namebase(n, ni.kind);
    }
    if (b != n) {
      ni.base = std::move(b);
      changing.insert(n);
    }
    dirty = dirty || !changing.empty();
  }
  void remove(const std::string& linuxname) {
    auto it = names.find(linuxname);
    const bool isplain = it == names.end() && plain.erase(linuxname);
    if (it == names.end() && !isplain) return;
    auto f = folded ? byfold.find(foldascii(linuxname)) : byfold.end();
    if (f != byfold.end()) {
      auto& v = f->second;
      v.erase(std::remove(v.begin(), v.end(), linuxname), v.end());
      if (v.empty()) byfold.erase(f);
    }
    bool was = false;
    if (!isplain) {
      was = changing.erase(linuxname) != 0;
      names.erase(it);
    }
    dirty = dirty || was || !changing.empty();
  }
  bool holds(const std::string& linuxname) const { return names.count(linuxname) != 0 || plain.contains(linuxname); }
  void clear() {
    plain.clear();
    names.clear();
    byfold.clear();
    folded = false;
    changing.clear();
    bywin.clear();
    byfoldwin.clear();
    foldedwin = false;
    dirty = false;
  }

  // The name an entry is listed under.
  const std::string& winof(const std::string& linuxname, const nameinfo& ni) const {
    return !ni.win.empty() ? ni.win : !ni.base.empty() ? ni.base : linuxname;
  }

  // Gives every changing name its Windows name: unique byte for byte among all the folder's names,
  // and never the bytes of another entry (an exact lookup finds that entry first). Names with one
  // form share it in this order: the name whose bytes are that form (it keeps it: it is not
  // changing), then names that only change encoding, then the rest, each in byte order; the first
  // gets the plain form, the others a numbered suffix. Plain forms are given out before suffixes.
  void assign() {
    if (!dirty) return;
    dirty = false;
    bywin.clear();
    byfoldwin.clear();
    foldedwin = false;
    // The changing names by form, then kind, then their bytes: each run of one form is a group.
    struct member {
      const std::string* base;
      plat__namekind kind;
      const std::string* name;
    };
    std::vector<member> order;
    order.reserve(changing.size());
    for (const std::string& n : changing) {
      nameinfo& ni = names.at(n);
      ni.win.clear();
      order.push_back(member{&ni.base, ni.kind, &n});
    }
    std::sort(order.begin(), order.end(), [](const member& a, const member& b) {
      if (const int c = a.base->compare(*b.base)) return c < 0;
      if (a.kind != b.kind) return a.kind < b.kind;
      return *a.name < *b.name;
    });
    auto taken = [this](const std::string& w, const std::string& self) {
      auto it = names.find(w);
      return (it != names.end() && it->first != self) || plain.contains(w) || bywin.count(w) != 0;
    };
    auto give = [this](const std::string& n, const std::string& w) {
      bywin.emplace(w, n);
      nameinfo& ni = names.at(n);
      if (w != ni.base) ni.win = w;
    };
    std::vector<std::pair<const std::string*, const std::string*>> rest;
    for (size_t i = 0; i < order.size(); ++i) {
      const bool first = i == 0 || *order[i].base != *order[i - 1].base;
      if (first && !taken(*order[i].base, *order[i].name)) {
        give(*order[i].name, *order[i].base);
        continue;
      }
      rest.emplace_back(order[i].base, order[i].name);
    }
    for (const auto& r : rest)
      for (int k = 1;; ++k) {
        std::string c = plat__namesuffixed(*r.first, k);
        if (!taken(c, *r.second)) {
          give(*r.second, c);
          break;
        }
      }
  }

  // The Linux name listed as `winname`: exactly, else ignoring ASCII case (the first in byte order).
  bool find(const std::string& winname, std::string& found) {
    assign();
    auto b = bywin.find(winname);
    if (b != bywin.end()) {
      found = b->second;
      return true;
    }
    if (holds(winname)) {
      found = winname;
      return true;
    }
    if (!foldedwin) {
      foldedwin = true;
      byfoldwin.reserve(bywin.size());
      for (const auto& [w, n] : bywin) byfoldwin[foldascii(w)].push_back(n);
    }
    if (!folded) {
      folded = true;
      byfold.reserve(names.size() + plain.size());
      for (const auto& n : names) byfold[foldascii(n.first)].push_back(n.first);
      plain.each([this](std::string_view n) {
        const std::string k(n);
        byfold[foldascii(k)].push_back(k);
      });
    }
    const std::string k = foldascii(winname);
    const std::string* best = nullptr;
    for (auto* m : {&byfold, &byfoldwin}) {
      auto hit = m->find(k);
      if (hit == m->end()) continue;
      for (const auto& n : hit->second)
        if (!best || n < *best) best = &n;
    }
    if (!best) return false;
    found = *best;
    return true;
  }
};

using folderkey = std::pair<dev_t, ino_t>;

std::mutex g_lock;
std::map<folderkey, foldernames> g_folders;
std::unordered_map<int, folderkey> g_bywatch;
constexpr size_t kmaxpaths = 1024;
// Counts every change to the names held (a reading, a note applied or kept): a folder whose count
// is not past the count taken before a look at the notes did not change in that look.
uint64_t g_changes = 0;
// Looks a question takes at a path and the notes before it answers from the last of them (the
// folder changed between every two looks).
constexpr int kmostlooks = 8;
uint64_t g_drains = 0;  // the times the notes were taken in

// Folder paths that name their folder without a look at the file system: every folder on the way
// below the root is watched (none of them a link, all on file systems whose changes the kernel
// sees) for its own move, removal and attribute change, and the folder's names are kept by change
// notes; a change of the mount table is noted too. Such a path answers a one-name question from the
// folder's names alone; any such note forgets every path (a few checks make one again). The
// root itself is never moved or removed.
std::unordered_map<std::string, folderkey> g_trusted;
uint64_t g_trustview = 0;  // the mount table's view the paths were checked in
// The guards' queue and their watches, by folder path and by watch; kept while paths come and go
// (the first watch of a busy folder costs the kernel a walk over its cached names).
int g_guardfd = -1;
bool g_guardtried = false;
struct guardwatch {
  int wd;
  uint32_t mask;  // what it was asked to tell
  dev_t dev;      // the folder it watches
  ino_t ino;
};
std::unordered_map<std::string, guardwatch> g_guards;
std::unordered_map<int, std::string> g_guardpaths;
constexpr size_t kmaxguards = 1024;
// Paths found not to be trustable (a link or another kind of file system on the way, a name missing,
// a folder that may not be searched), answered by looking until a guard or the mount table notes a
// change.
std::unordered_set<std::string> g_untrusted;
uint64_t g_trustgen = 0;  // counts the times every trusted path was forgotten
constexpr size_t kmaxtrusted = 256;
int g_fd = -1;            // notification queue; -1 when not open
std::atomic<bool> g_forked{false};  // set in a forked child: the queue it holds is the parent's
bool g_notify = true;     // may folders be watched
bool g_tried = false;
uint64_t g_clock = 0;
long g_reads = 0;
long g_listedanswers = 0;

void forkedchild() { g_forked.store(true); }

bool usablequeue() {
  if (!g_notify) return false;
  if (g_forked.exchange(false)) {
    // A forked copy of the queue belongs to the parent: this process starts afresh without it.
    if (g_fd >= 0) ::close(g_fd);
    g_fd = -1;
    g_folders.clear();
    g_bywatch.clear();
    g_trusted.clear();
    if (g_guardfd >= 0) ::close(g_guardfd);
    g_guardfd = -1;
    g_guardtried = false;
    g_guards.clear();
    g_guardpaths.clear();
    g_untrusted.clear();
    ++g_trustgen;
    g_tried = false;
  }
  if (g_fd >= 0) return true;
  if (g_tried) return false;
  g_tried = true;
  static const int atfork = ::pthread_atfork(nullptr, nullptr, forkedchild);
  (void)atfork;
  g_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return g_fd >= 0;
}

// Forgets every trusted path (and what was found untrustable, which may be trusted now).
void forgettrust() {
  ++g_trustgen;
  g_trusted.clear();
  g_untrusted.clear();
}

// The guards' queue, opened on first use; false when there is none.
bool guardqueue() {
  if (g_guardfd >= 0) return true;
  if (g_guardtried) return false;
  g_guardtried = true;
  g_guardfd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return g_guardfd >= 0;
}

void dropguards() {
  for (const auto& [wd, path] : g_guardpaths) ::inotify_rm_watch(g_guardfd, wd);
  g_guards.clear();
  g_guardpaths.clear();
}

void unguard(int wd, bool unwatch) {
  auto p = g_guardpaths.find(wd);
  if (p == g_guardpaths.end()) return;
  if (unwatch) ::inotify_rm_watch(g_guardfd, wd);
  g_guards.erase(p->second);
  g_guardpaths.erase(p);
}

// Hands each note waiting in a notification queue (-1: none) to `apply`, until the queue is empty.
template <class F>
void eachnote(int fd, F&& apply) {
  if (fd < 0) return;
  alignas(struct inotify_event) char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
      apply(ev);
    }
  }
}

// Applies the guards' notes: a folder on a trusted path moved, removed or changed in its attributes
// forgets every trusted path.
void drainguards() {
  eachnote(g_guardfd, [](const struct inotify_event* ev) {
    if (ev->mask & IN_Q_OVERFLOW) {
      // Notes were lost: no watch can be vouched for.
      forgettrust();
      dropguards();
      return;
    }
    if (ev->len != 0) {
      // A name made or gone where a path could not be vouched for; else a child's attributes.
      if (ev->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) g_untrusted.clear();
      return;
    }
    forgettrust();
    // A watch of a folder moved or gone no longer watches what its path names.
    if (ev->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT)) unguard(ev->wd, !(ev->mask & IN_IGNORED));
  });
}

void dropfolder(std::map<folderkey, foldernames>::iterator it, bool unwatch) {
  if (it->second.wd >= 0) {
    g_bywatch.erase(it->second.wd);
    if (unwatch && g_fd >= 0) ::inotify_rm_watch(g_fd, it->second.wd);
  }
  g_folders.erase(it);
}

void dropall() {
  for (auto it = g_folders.begin(); it != g_folders.end();) {
    auto next = std::next(it);
    dropfolder(it, true);
    it = next;
  }
}

constexpr uint32_t knamenotes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Applies one note of a name made, removed or moved in or out. False when the notes cannot tell
// the folder's names: an exchange of two entries (renameat2's RENAME_EXCHANGE) is told to the
// folder of the second as a move to it of the name and, right after, a move away of the same name,
// just as two renames one after the other would be, though the name is still there; the folder is
// then read again rather than guessed at.
bool applynote(foldernames& f, uint32_t mask, const std::string& name) {
  if ((mask & IN_MOVED_FROM) && !f.movedto.empty() && f.movedto == name) return false;
  if (mask & IN_MOVED_TO) f.movedto = name;
  else f.movedto.clear();
  if (mask & (IN_MOVED_FROM | IN_MOVED_TO)) f.moving = true;
  if (mask & (IN_CREATE | IN_MOVED_TO)) f.add(name, nullptr, 0, static_cast<unsigned char>((mask & IN_ISDIR) ? DT_DIR : DT_UNKNOWN));
  if (mask & (IN_DELETE | IN_MOVED_FROM)) f.remove(name);
  f.changed = ++g_changes;
  return true;
}

// Applies every note waiting in the queue to the folders it concerns.
//
// A rename tells its folders one note at a time while it holds their lock, and its effect is seen
// before its last note comes: a folder it told a first note is `moving` until a reading of the
// folder, which waits for that lock, has come after it (waitmoves) and the notes then waiting are
// applied. A watch set while a rename was under way gets only its later notes: the notes of a move
// in the first take after a folder's reading (which came after the watch, and so after any rename
// under way then) may be such halves, and the folder is read again rather than guessed at.
void drain() {
  ++g_drains;
  eachnote(g_fd, [](const struct inotify_event* ev) {
    if (ev->mask & IN_Q_OVERFLOW) {
      // Notes were lost: nothing held can be trusted.
      dropall();
      return;
    }
    auto w = g_bywatch.find(ev->wd);
    if (w == g_bywatch.end()) return;
    auto f = g_folders.find(w->second);
    if (f == g_folders.end()) return;
    if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
      dropfolder(f, !(ev->mask & IN_IGNORED));
      return;
    }
    if (ev->len == 0 || !(ev->mask & knamenotes)) return;
    const std::string name(ev->name);
    if (name == "." || name == "..") return;
    if (f->second.pending()) {
      f->second.notes.emplace_back(ev->mask, name);
      f->second.changed = ++g_changes;
      return;
    }
    const bool fresh = f->second.readat + 1 == g_drains;
    if ((fresh && (ev->mask & (IN_MOVED_FROM | IN_MOVED_TO))) || !applynote(f->second, ev->mask, name)) dropfolder(f, true);
  });
}

bool sametime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int64_t nanos(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Two ticks of the clock the file system stamps times with (it may lag the fine clock by one).
int64_t twoticks() {
  static const int64_t v = [] {
    struct timespec r {};
    int64_t tick = 10000000;  // 10 ms when the coarse clock cannot tell
    if (::clock_getres(CLOCK_REALTIME_COARSE, &r) == 0 && nanos(r) > 0) tick = std::max<int64_t>(nanos(r), 1000000);
    return 2 * tick;
  }();
  return v;
}

// Whether the names held still are the names of the folder whose status is `st`: kept by notes (the
// caller has applied those waiting), or its times unchanged since a reading that began two ticks
// after them.
bool trusted(const foldernames& f, const struct stat& st) {
  if (f.pending()) return false;
  if (f.wd >= 0) return true;
  if (!sametime(f.mtim, st.st_mtim) || !sametime(f.ctim, st.st_ctim)) return false;
  const int64_t last = std::max(nanos(st.st_mtim), nanos(st.st_ctim));
  return nanos(f.began) - last > twoticks();
}

// Does the kernel see every change on a file system of this kind (a local disk or memory)?
bool localkind(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x9123683E:  // btrfs
    case 0x58465342:  // xfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0x794C7630:  // overlay
      return true;
    default:
      return false;
  }
}

bool localfs(const std::string& folder) {
  struct statfs fs;
  return ::statfs(folder.c_str(), &fs) == 0 && localkind(fs);
}

// Makes `f` ready for a fresh reading of the folder open as `fd`: its names cleared (kept in
// `before` for the forms they had), the time the reading begins noted, and the change watch set on
// that very folder (through the descriptor, never a path that may name another folder by now) before
// the read, so nothing made or removed meanwhile goes unnoted. Only local file systems note every
// change; on others (network shares) the time stamps decide. `bytes` is the folder's size, which
// tells roughly how many names it holds.
void startreading(int fd, const folderkey& key, foldernames& f, off_t bytes, nametable& before) {
  before = std::move(f.names);
  f.clear();
  f.listings.clear();
  f.notes.clear();
  f.movedto.clear();
  f.moving = false;
  // Room for the names at once rather than growing the table as they come (an entry of a local
  // disk's folder takes some 32 bytes on average).
  constexpr off_t kentrybytes = 32, kmostreserved = 1 << 20;
  f.plain.reserve(static_cast<size_t>(std::clamp<off_t>(bytes / kentrybytes, 0, kmostreserved)));
  f.names.reserve(before.size());
  ::clock_gettime(CLOCK_REALTIME, &f.began);
  struct statfs fs;
  if (f.wd < 0 && ::fstatfs(fd, &fs) == 0 && localkind(fs) && usablequeue()) {
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int wd = ::inotify_add_watch(g_fd, self, kwatchmask);
    if (wd >= 0) {
      auto other = g_bywatch.find(wd);
      if (other != g_bywatch.end() && other->second != key) {
        // The same folder under another identity (it cannot be, but a watch tells one folder only).
        auto o = g_folders.find(other->second);
        if (o != g_folders.end()) {
          o->second.wd = -1;
          g_folders.erase(o);
        }
      }
      f.wd = wd;
      g_bywatch[wd] = key;
    }
  }
}

// The folder's entry for `st`, made when missing (the least recently used goes when the cache is
// full). The caller holds g_lock.
std::map<folderkey, foldernames>::iterator entryfor(const struct stat& st) {
  const folderkey key{st.st_dev, st.st_ino};
  auto it = g_folders.find(key);
  if (it != g_folders.end()) return it;
  if (g_folders.size() >= kmaxfolders) {
    auto oldest = g_folders.begin();
    for (auto j = g_folders.begin(); j != g_folders.end(); ++j)
      if (j->second.used < oldest->second.used) oldest = j;
    dropfolder(oldest, true);
  }
  return g_folders.emplace(key, foldernames()).first;
}

// Reads the folder open as `fd` (taken over) into its entry, filed under the identity of that very
// folder; nullptr (with err) when it cannot be read. The status the identity and times come from is
// taken of the descriptor before the read, so a change during the read leaves the times behind.
// `key` gets the identity.
foldernames* fill(int fd, int& err, folderkey* key = nullptr) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    err = errno;
    ::close(fd);
    return nullptr;
  }
  ++g_reads;
  auto it = entryfor(st);
  if (key) *key = it->first;
  foldernames& f = it->second;
  f.mtim = st.st_mtim;
  f.ctim = st.st_ctim;
  nametable before;
  startreading(fd, it->first, f, st.st_size, before);
  DIR* d = ::fdopendir(fd);
  if (!d) {
    err = errno;
    ::close(fd);
    dropfolder(it, true);
    return nullptr;
  }
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    f.add(n, &before, e->d_ino, e->d_type);
  }
  ::closedir(d);
  f.changed = ++g_changes;
  f.readat = g_drains;
  return &f;
}

// Waits for a rename under way in the folder open as `fd` to end: a rename holds its folders' lock
// from its first note to its last, and a reading of the folder takes that lock.
void waitmoves(int fd) {
  alignas(8) char room[512];
  (void)::getdents64(fd, room, sizeof room);
}

// The same through the path `folder` while it names the folder `key`; false when it names another.
bool waitmoves(const std::string& folder, const folderkey& key) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool same = ::fstat(fd, &st) == 0 && folderkey{st.st_dev, st.st_ino} == key;
  if (same) waitmoves(fd);
  ::close(fd);
  return same;
}

foldernames* ready(foldernames& f) {
  f.used = ++g_clock;
  f.assign();
  return &f;
}

// The names of the folder `folder` (a Linux path) names, as they stand at one moment of this call:
// the path's status and the notes are taken in turn until a look at the notes finds the folder the
// status named unchanged since the notes were last applied (or, where the time stamps decide, its
// times those of its reading). A folder not held, or whose names its times no longer vouch for, is
// read through a descriptor of the folder the path names when it is opened, and filed under that
// folder's identity; the next look tells whether the path still names it. nullptr (with err) when
// the path names no folder that can be read. `key` gets the folder's identity. The caller holds
// g_lock.
foldernames* bypath(const std::string& folder, int& err, folderkey* key = nullptr) {
  usablequeue();
  // The folder this call read and its times as the reading found them: where the time stamps
  // decide, a folder changed within a tick of its reading is answered from that reading while the
  // path still names it with those times.
  folderkey readkey{};
  struct timespec readm {}, readc {};
  bool wasread = false;
  for (int look = 0;; ++look) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
      err = errno;
      return nullptr;
    }
    const folderkey k{st.st_dev, st.st_ino};
    if (key) *key = k;
    const uint64_t before = g_changes;
    drain();
    auto it = g_folders.find(k);
    if (it != g_folders.end() && !it->second.pending()) {
      foldernames& f = it->second;
      const bool still = f.wd >= 0 ? f.changed <= before && !f.moving
                                   : trusted(f, st) || (wasread && k == readkey && sametime(st.st_mtim, readm) &&
                                                        sametime(st.st_ctim, readc));
      if (still || look >= kmostlooks) return ready(f);
      if (f.wd >= 0) {
        // Changed between the two looks, or a rename there may not have told all yet: look again.
        if (f.moving && waitmoves(folder, k)) f.moving = false;
        continue;
      }
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      err = errno;
      return nullptr;
    }
    foldernames* f = fill(fd, err, &readkey);
    if (!f) return nullptr;
    if (look >= kmostlooks) return ready(*f);
    wasread = true;
    readm = f->mtim;
    readc = f->ctim;
  }
}

// The names of the folder open as `dirfd` (a listing's), whose status `st` was taken of that
// descriptor before the listing read it; read again through it when not held as they are now.
// nullptr (with err) when it cannot be read. The caller holds g_lock.
foldernames* byidentity(int dirfd, const struct stat& st, int& err) {
  usablequeue();
  for (int look = 0;; ++look) {
    drain();
    auto it = g_folders.find(folderkey{st.st_dev, st.st_ino});
    if (it == g_folders.end() || !trusted(it->second, st)) break;
    if (!it->second.moving || look >= kmostlooks) return ready(it->second);
    waitmoves(dirfd);
    it->second.moving = false;
  }
  const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  foldernames* f = fill(fd, err);
  return f ? ready(*f) : nullptr;
}

// The queue is opened with the process, so the descriptor it takes is there from the start
// rather than appearing with the first lookup.
[[maybe_unused]] const bool g_started = [] {
  std::lock_guard<std::mutex> g(g_lock);
  return usablequeue();
}();

// The Windows names of `linuxnames` in the folder. The caller holds g_lock.
void answer(foldernames& f, const std::vector<std::string_view>& linuxnames, std::vector<std::string>& wins) {
  f.assign();
  wins.reserve(linuxnames.size());
  std::string key;
  for (std::string_view n : linuxnames) {
    if (plat__nameplain(n)) {
      wins.emplace_back(n);
      continue;
    }
    key.assign(n);
    auto it = f.names.find(key);
    if (it != f.names.end()) {
      wins.push_back(f.winof(it->first, it->second));
    } else {
      // Made after the reading: its form alone, until the folder is read again.
      plat__namekind k;
      wins.push_back(plat__namebase(key, k));
    }
  }
}

// Watches the folder `path` names for the guards, `mask` added to what its watch tells already, and
// gives its status (links not followed). The watch is set through a descriptor of the folder found,
// never by the path: a rename between the kernel's look at a path and the watch's setting would
// leave the watch on a folder that has left the path, with no note. The path is then looked at again:
// true only when, after the watch was set, it still named the watched folder, so that any later
// change of what it names is noted. False when it names no folder (a link, another kind of entry,
// nothing), another one by then, or the kernel refuses.
bool guard(const std::string& path, uint32_t mask, struct stat& st) {
  const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  auto known = g_guards.find(path);
  if (known != g_guards.end() && known->second.dev == st.st_dev && known->second.ino == st.st_ino &&
      (known->second.mask & mask) == mask) {
    // Watched since before the path was opened, which found the folder still there.
    ::close(fd);
    return true;
  }
  char self[48];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  const int wd = ::inotify_add_watch(g_guardfd, self, mask);
  ::close(fd);
  if (wd < 0) return false;
  known = g_guards.find(path);
  if (known != g_guards.end() && known->second.wd == wd) {
    known->second.mask |= mask;
  } else {
    if (known != g_guards.end()) unguard(known->second.wd, true);  // the path named another folder
    unguard(wd, false);                                             // the folder watched under another path
    g_guards[path] = guardwatch{wd, mask, st.st_dev, st.st_ino};
    g_guardpaths.emplace(wd, path);
  }
  struct stat now;
  return ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Makes `folder` (a Linux path: "/" and names, none empty, "." or "..") a trusted path: each folder
// on the way is watched first, then found to be a folder (no link) on a file system whose changes
// the kernel sees, the whole path one this process may search, and the folder's names held by change
// notes. A change after a watch was set is noted; one before it is seen by the checks. 1 when
// trusted, -1 when the path cannot be (a link, another kind of file system, a name missing, no
// search permission), 0 when it cannot be now. The caller holds g_lock and takes in the notes that
// came meanwhile (settle) before it uses the path: the path is sure to name the folder only when
// no guard has noted anything since its watch was set.
int trust(const std::string& folder) {
  if (!guardqueue()) return -1;
  if (g_trusted.size() >= kmaxtrusted) forgettrust();
  if (g_guards.size() >= kmaxguards) dropguards();
  const uint64_t gen = g_trustgen;
  struct stat st;
  if (!localfs("/")) return -1;
  dev_t dev = 0;
  bool first = true;
  std::string at;
  for (size_t i = 1; i < folder.size();) {
    size_t j = folder.find('/', i);
    if (j == std::string::npos) j = folder.size();
    const size_t parent = at.size();
    at.append(folder, i - 1, j - i + 1);
    if (!guard(at, kguardmask, st)) {
      // Missing, a link or no folder: the folder holding it is watched for its names, so the path
      // is checked again once one is made or gone there.
      struct stat up;
      guard(parent == 0 ? std::string("/") : at.substr(0, parent), knamesmask, up);
      return -1;
    }
    if (first || st.st_dev != dev) {
      if (!localfs(at)) return -1;
      dev = st.st_dev;
      first = false;
    }
    i = j + 1;
  }
  if (at.empty() || ::faccessat(AT_FDCWD, at.c_str(), X_OK, AT_EACCESS) != 0) return -1;
  int err = 0;
  folderkey key{};
  foldernames* f = bypath(folder, err, &key);
  if (!f || f->wd < 0) return -1;
  if (gen != g_trustgen) return 0;
  g_trusted[folder] = key;
  return 1;
}

// Takes in every note waiting in both queues until a look finds none waiting: the names held and
// the trusted paths are then as the folders stand at that look. `view` gets the mount table's view
// in that look. False when the mount table cannot be told or the notes do not stop coming. The
// caller holds g_lock and has the queue.
bool settle(uint64_t& view) {
  for (int look = 0; look < kmostlooks; ++look) {
    bool notes = true, guards = true;
    view = plat__mountviewand(g_fd, notes, g_guardfd, guards);
    if (view == 0) return false;  // mount changes could not be told
    if (g_trustview != view) {
      // The mounts changed: any folder on the way may lie under another now.
      forgettrust();
      g_trustview = view;
    }
    if (!notes && !guards) return true;
    if (guards) drainguards();
    if (notes) drain();
  }
  return false;
}

// The names of the folder a trusted path names, as they stand at one look (`view` gets the mount
// table's view then), and its identity; the path is made trusted when it can be. nullptr when the
// path is not trusted: the caller looks. The caller holds g_lock and has the queue.
foldernames* trustedlook(const std::string& folder, uint64_t& view, folderkey& key) {
  if (!settle(view)) return nullptr;
  // The path asked last (a list's names come folder by folder), else the table.
  static std::string lastpath;
  static folderkey lastkey;
  static uint64_t lastgen = ~0ull;
  if (lastgen != g_trustgen || folder != lastpath) {
    auto t = g_trusted.find(folder);
    if (t == g_trusted.end()) {
      if (g_untrusted.count(folder) != 0) return nullptr;
      const int made = trust(folder);
      if (made < 0) {
        if (g_untrusted.size() >= kmaxpaths) g_untrusted.clear();
        g_untrusted.insert(folder);
      }
      if (made <= 0) return nullptr;
      // Changes noted while the watches were being set.
      if (!settle(view)) return nullptr;
      t = g_trusted.find(folder);
      if (t == g_trusted.end()) return nullptr;
    }
    lastpath = folder;
    lastkey = t->second;
    lastgen = g_trustgen;
  }
  auto it = g_folders.find(lastkey);
  if (it == g_folders.end() || it->second.wd < 0) {
    forgettrust();  // its names went (the cache was full, or the notes could not tell them)
    return nullptr;
  }
  if (it->second.pending()) return nullptr;
  key = lastkey;
  return &it->second;
}

// As trustedlook, once no rename there may still have notes to tell.
foldernames* trustedfolder(const std::string& folder, uint64_t& view) {
  for (int look = 0; look < kmostlooks; ++look) {
    folderkey key{};
    foldernames* f = trustedlook(folder, view, key);
    if (!f || !f->moving) return f;
    if (!waitmoves(folder, key)) return nullptr;
    f->moving = false;
  }
  return nullptr;
}

}  // namespace

bool plat__namecachefind(const std::string& folder, const std::string& winname, std::string& found, int& err) {
  err = ENOENT;
  std::lock_guard<std::mutex> g(g_lock);
  foldernames* f = bypath(folder, err);
  if (!f) {
    if (err == ENOENT) err = ENOTDIR;  // the path names no folder (ENOENT tells a name missing)
    return false;
  }
  err = ENOENT;
  return f->find(winname, found);
}

bool plat__namecachewinnames(const std::string& folder, const std::vector<std::string_view>& linuxnames,
                             std::vector<std::string>& wins) {
  wins.clear();
  int err = 0;
  std::lock_guard<std::mutex> g(g_lock);
  foldernames* f = bypath(folder, err);
  if (!f) return false;
  answer(*f, linuxnames, wins);
  return true;
}

bool plat__namecachewinnamesof(int dirfd, const struct stat& st, const std::vector<std::string_view>& linuxnames,
                               std::vector<std::string>& wins) {
  wins.clear();
  int err = 0;
  std::lock_guard<std::mutex> g(g_lock);
  foldernames* f = byidentity(dirfd, st, err);
  if (!f) return false;
  answer(*f, linuxnames, wins);
  return true;
}

bool plat__namecachelistbegin(int dirfd, const struct stat& st) {
  std::lock_guard<std::mutex> g(g_lock);
  usablequeue();
  drain();
  auto it = g_folders.find(folderkey{st.st_dev, st.st_ino});
  if (it != g_folders.end() && trusted(it->second, st)) return false;
  it = entryfor(st);
  foldernames& f = it->second;
  if (!f.pending()) {
    nametable before;
    startreading(dirfd, it->first, f, st.st_size, before);
    f.names = std::move(before);  // kept for their forms until a listing's names come
  }
  // Another listing under way keeps the notes it has not taken in. A descriptor is one listing's at
  // a time: one still known by it ended without handing its names over.
  std::erase_if(f.listings, [dirfd](const foldernames::listing& l) { return l.fd == dirfd; });
  foldernames::listing mine{dirfd, f.notes.size(), {}};
  ::clock_gettime(CLOCK_REALTIME, &mine.began);
  f.listings.push_back(mine);
  f.changed = ++g_changes;
  f.used = ++g_clock;
  return true;
}

bool plat__namecachelistnames(int dirfd, const struct stat& st, const std::vector<std::string_view>& allnames,
                              const std::vector<ino_t>& inodes, const std::vector<unsigned char>& types,
                              const std::vector<std::string_view>& linuxnames, std::vector<std::string>& wins) {
  wins.clear();
  std::lock_guard<std::mutex> g(g_lock);
  usablequeue();
  drain();  // notes since the watch was set join the folder's kept notes (or drop the folder)
  auto it = g_folders.find(folderkey{st.st_dev, st.st_ino});
  // This listing, unless the folder was read, dropped or handed another listing's names meanwhile.
  foldernames::listing l{};
  bool known = false;
  if (it != g_folders.end()) {
    auto& all = it->second.listings;
    auto mine = std::find_if(all.begin(), all.end(), [dirfd](const foldernames::listing& x) { return x.fd == dirfd; });
    if (mine != all.end()) {
      l = *mine;
      all.erase(mine);
      known = true;
    }
  }
  if (known) {
    foldernames& f = it->second;
    if (linuxnames.empty()) {
      // Nothing of the folder needs the cache: this listing's names are not kept (another's may be).
      if (!f.pending()) dropfolder(it, true);
      return true;
    }
    const nametable before = std::move(f.names);
    f.clear();
    f.plain.reserve(allnames.size());
    f.names.reserve(std::max(before.size(), linuxnames.size()));
    for (size_t i = 0; i < allnames.size(); ++i)
      f.add(allnames[i], &before, i < inodes.size() ? inodes[i] : 0, i < types.size() ? types[i] : static_cast<unsigned char>(DT_UNKNOWN));
    f.changed = ++g_changes;
    // The folder as this listing found it: its status and the time its reading began decide where
    // the time stamps do. Other listings under way hand over nothing now: they are answered from
    // these names as any question is.
    f.mtim = st.st_mtim;
    f.ctim = st.st_ctim;
    f.began = l.began;
    f.listings.clear();
    const auto notes = std::move(f.notes);
    f.notes.clear();
    f.notes.shrink_to_fit();
    // What changed since this listing began, in order, on top of what it read. A move may be the
    // later half of a rename under way when the watch was set (see drain): the folder is then read
    // again.
    bool told = true;
    for (size_t k = l.since; k < notes.size() && told; ++k) {
      const auto& [mask, name] = notes[k];
      if (mask & (IN_MOVED_FROM | IN_MOVED_TO)) told = false;
      else applynote(f, mask, name);
    }
    if (told) {
      // The listing's own names answer it, as fresh as its reading.
      answer(f, linuxnames, wins);
      return true;
    }
    dropfolder(it, true);
  }
  if (linuxnames.empty()) return true;
  int err = 0;
  foldernames* f = byidentity(dirfd, st, err);
  if (!f) return false;
  answer(*f, linuxnames, wins);
  return true;
}

bool plat__namecachewinname(const std::string& folder, const std::string& linuxname, std::string& win,
                            uint64_t* mountview) {
  std::lock_guard<std::mutex> g(g_lock);
  foldernames* f = nullptr;
  if (usablequeue()) {
    uint64_t view = 0;
    f = trustedfolder(folder, view);
    if (mountview) *mountview = view;
  } else if (mountview) {
    *mountview = plat__mountview();
  }
  int err = 0;
  if (!f) f = bypath(folder, err);
  if (!f) {
    if (err != EACCES && err != EPERM) return false;
    // A folder that may be searched but not read: the name's form alone.
    plat__namekind k;
    win = plat__namebase(linuxname, k);
    return true;
  }
  std::vector<std::string> wins;
  answer(*f, {std::string_view(linuxname)}, wins);
  f->used = ++g_clock;
  win = std::move(wins[0]);
  return true;
}

bool plat__namecachelisted(const std::string& folder, std::string_view linuxname, std::string& win) {
  std::lock_guard<std::mutex> g(g_lock);
  if (!usablequeue()) return false;
  uint64_t view = 0;
  foldernames* fp = trustedfolder(folder, view);
  if (!fp) return false;
  foldernames& f = *fp;
  // The entry's type as its folder's reading gave it; a name made since is looked at once, and what
  // the look found is kept only when nothing was noted meanwhile (a note of a later change forgets
  // it). A link is left to the caller: a listing follows it.
  auto learned = [&](unsigned char& type) {
    if (type != DT_UNKNOWN) return true;
    static std::string path;  // room kept between calls (g_lock held)
    path.assign(folder).append(1, '/').append(linuxname);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    // A look that tells of notes is followed by their reading (a look tells news once); the folder
    // may be gone then, and nothing of it is touched after.
    bool notes = true, guards = true;
    const uint64_t now = plat__mountviewand(g_fd, notes, g_guardfd, guards);
    if (guards) drainguards();
    if (notes) drain();
    if (now != view || notes || guards) return false;
    type = static_cast<unsigned char>(IFTODT(st.st_mode));
    return true;
  };
  unsigned char type = DT_UNKNOWN;
  if (plat__nameplain(linuxname)) {
    if (!f.plain.find(linuxname, type)) return false;
    if (type == DT_UNKNOWN) {
      if (!learned(type)) return false;
      f.plain.insert(linuxname, type);
    }
    if (type == DT_LNK) return false;
    win.assign(linuxname);
  } else {
    auto n = f.names.find(linuxname);
    if (n == f.names.end() || !learned(n->second.type) || n->second.type == DT_LNK) return false;
    f.assign();
    win = f.winof(n->first, n->second);
  }
  f.used = ++g_clock;
  ++g_listedanswers;
  return true;
}

void plat__namecacheclear() {
  std::lock_guard<std::mutex> g(g_lock);
  dropall();
  forgettrust();
}

void plat__namecacheusenotify(bool on) {
  std::lock_guard<std::mutex> g(g_lock);
  dropall();
  forgettrust();
  g_notify = on;
}

int plat__namecachefolders() {
  std::lock_guard<std::mutex> g(g_lock);
  return static_cast<int>(g_folders.size());
}

long plat__namecachereads() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_reads;
}

long plat__namecachelistedanswers() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_listedanswers;
}
