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
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/pathmap.h"

namespace {

constexpr size_t kmaxfolders = 256;  // folders held at once; the least recently used goes first
constexpr uint32_t kwatchmask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

std::string folded(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

struct foldernames {
  int wd = -1;  // notification watch; -1 when the time stamps decide
  struct timespec mtim {}, ctim {};
  struct timespec began {};  // wall clock when the read began
  uint64_t used = 0;
  // Folded name -> the entries that answer to it (their Linux names, each once).
  std::unordered_map<std::string, std::vector<std::string>> names;

  void add(const std::string& linuxname) {
    const std::string a = folded(linuxname);
    const std::string b = folded(plat__nametowin(linuxname));
    for (const std::string* k : {&a, &b}) {
      if (k == &b && b == a) break;
      auto& v = names[*k];
      bool have = false;
      for (const auto& n : v) have |= n == linuxname;
      if (!have) v.push_back(linuxname);
    }
  }
  void remove(const std::string& linuxname) {
    const std::string a = folded(linuxname);
    const std::string b = folded(plat__nametowin(linuxname));
    for (const std::string* k : {&a, &b}) {
      auto it = names.find(*k);
      if (it == names.end()) continue;
      auto& v = it->second;
      for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == linuxname) {
          v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      if (v.empty()) names.erase(it);
    }
  }
};

using folderkey = std::pair<dev_t, ino_t>;

std::mutex g_lock;
std::map<folderkey, foldernames> g_folders;
std::unordered_map<int, folderkey> g_bywatch;
int g_fd = -1;            // notification queue; -1 when not open
std::atomic<bool> g_forked{false};  // set in a forked child: the queue it holds is the parent's
bool g_notify = true;     // may folders be watched
bool g_tried = false;
uint64_t g_clock = 0;
long g_reads = 0;

void forkedchild() { g_forked.store(true); }

bool usablequeue() {
  if (!g_notify) return false;
  if (g_forked.exchange(false)) {
    // A forked copy of the queue belongs to the parent: this process starts afresh without it.
    if (g_fd >= 0) ::close(g_fd);
    g_fd = -1;
    g_folders.clear();
    g_bywatch.clear();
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

// Applies every note waiting in the queue to the folders it concerns.
void drain() {
  if (g_fd < 0) return;
  alignas(struct inotify_event) char buf[16384];
  for (;;) {
    const ssize_t n = ::read(g_fd, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) {
        // Notes were lost: nothing held can be trusted.
        dropall();
        continue;
      }
      auto w = g_bywatch.find(ev->wd);
      if (w == g_bywatch.end()) continue;
      auto f = g_folders.find(w->second);
      if (f == g_folders.end()) continue;
      if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
        dropfolder(f, !(ev->mask & IN_IGNORED));
        continue;
      }
      if (ev->len == 0) continue;
      const std::string name(ev->name);
      if (name == "." || name == "..") continue;
      if (ev->mask & (IN_CREATE | IN_MOVED_TO)) f->second.add(name);
      if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) f->second.remove(name);
    }
  }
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

bool trusted(const foldernames& f, const struct stat& st) {
  if (f.wd >= 0) return true;
  if (!sametime(f.mtim, st.st_mtim) || !sametime(f.ctim, st.st_ctim)) return false;
  const int64_t last = std::max(nanos(st.st_mtim), nanos(st.st_ctim));
  return nanos(f.began) - last > twoticks();
}

// Does the kernel see every change to this folder (a local disk or memory file system)?
bool localfs(const std::string& folder) {
  struct statfs fs;
  if (::statfs(folder.c_str(), &fs) != 0) return false;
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

// Reads the folder afresh into `f`; false (with err) when it cannot be opened.
bool fill(const std::string& folder, const folderkey& key, foldernames& f, int& err) {
  ++g_reads;
  f.names.clear();
  ::clock_gettime(CLOCK_REALTIME, &f.began);
  // The watch is set before the read, so nothing made or removed meanwhile goes unnoted. Only
  // local file systems note every change; on others (network shares) the time stamps decide.
  if (f.wd < 0 && localfs(folder) && usablequeue()) {
    const int wd = ::inotify_add_watch(g_fd, folder.c_str(), kwatchmask);
    if (wd >= 0) {
      auto other = g_bywatch.find(wd);
      if (other != g_bywatch.end() && other->second != key) {
        // The same folder under another identity: the path moved to a new folder.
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
  DIR* d = ::opendir(folder.c_str());
  if (!d) {
    err = errno;
    return false;
  }
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    f.add(n);
  }
  ::closedir(d);
  return true;
}

// The queue is opened with the process, so the descriptor it takes is there from the start
// rather than appearing with the first lookup.
[[maybe_unused]] const bool g_started = [] {
  std::lock_guard<std::mutex> g(g_lock);
  return usablequeue();
}();

}  // namespace

bool plat__namecachefind(const std::string& folder, const std::string& winname, std::string& found, int& err,
                         const struct stat* known) {
  err = ENOENT;
  struct stat st;
  if (known) {
    st = *known;
  } else if (::stat(folder.c_str(), &st) != 0) {
    err = errno;
    return false;
  }
  std::lock_guard<std::mutex> g(g_lock);
  usablequeue();
  drain();
  const folderkey key{st.st_dev, st.st_ino};
  auto it = g_folders.find(key);
  if (it == g_folders.end() || !trusted(it->second, st)) {
    if (it == g_folders.end()) {
      if (g_folders.size() >= kmaxfolders) {
        auto oldest = g_folders.begin();
        for (auto j = g_folders.begin(); j != g_folders.end(); ++j)
          if (j->second.used < oldest->second.used) oldest = j;
        dropfolder(oldest, true);
      }
      it = g_folders.emplace(key, foldernames()).first;
    }
    // Times taken before the read: a change during the read leaves them behind and is read again.
    it->second.mtim = st.st_mtim;
    it->second.ctim = st.st_ctim;
    if (!fill(folder, key, it->second, err)) {
      dropfolder(it, true);
      return false;
    }
    err = ENOENT;
  }
  foldernames& f = it->second;
  f.used = ++g_clock;
  auto hit = f.names.find(folded(winname));
  if (hit == f.names.end() || hit->second.empty()) return false;
  const std::string* best = &hit->second[0];
  for (const auto& n : hit->second)
    if (n < *best) best = &n;
  found = *best;
  return true;
}

void plat__namecacheclear() {
  std::lock_guard<std::mutex> g(g_lock);
  dropall();
}

void plat__namecacheusenotify(bool on) {
  std::lock_guard<std::mutex> g(g_lock);
  dropall();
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
