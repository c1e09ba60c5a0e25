// Opens the audio decoder libraries by their version names from the headers we were built with.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#define PLAT_FF_TABLEONLY
#include "platform/audio/ffmpeg_dl.h"

namespace {

plat__fftable g_table;
bool g_loaded = false;

#define TW_STR2(x) #x
#define TW_STR(x) TW_STR2(x)

template <class F>
bool bind(void* lib, const char* name, F& slot) {
  slot = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  return slot != nullptr;
}

// The names a shared object's file says it needs (its DT_NEEDED entries); none when the file is
// missing or not an object of this machine's kind.
std::vector<std::string> neededby(const std::string& path) {
  std::vector<std::string> out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  struct stat st {};
  void* map = MAP_FAILED;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (size_t)st.st_size >= sizeof(ElfW(Ehdr)))
    map = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return out;
  const auto* b = static_cast<const unsigned char*>(map);
  const uint64_t size = (uint64_t)st.st_size;
  const auto inside = [&](uint64_t off, uint64_t len) { return off <= size && len <= size - off; };
  const auto* eh = reinterpret_cast<const ElfW(Ehdr)*>(b);
  if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_ident[EI_CLASS] == ELFCLASS64 &&
      eh->e_phentsize == sizeof(ElfW(Phdr)) && inside(eh->e_phoff, (uint64_t)eh->e_phnum * sizeof(ElfW(Phdr)))) {
    const auto* ph = reinterpret_cast<const ElfW(Phdr)*>(b + eh->e_phoff);
    // A run-time address to its place in the file, through the loaded segment that holds it.
    const auto fileoffset = [&](uint64_t addr, uint64_t& off) {
      for (int i = 0; i < eh->e_phnum; ++i)
        if (ph[i].p_type == PT_LOAD && addr >= ph[i].p_vaddr && addr - ph[i].p_vaddr < ph[i].p_filesz) {
          off = addr - ph[i].p_vaddr + ph[i].p_offset;
          return true;
        }
      return false;
    };
    for (int i = 0; i < eh->e_phnum; ++i) {
      if (ph[i].p_type != PT_DYNAMIC || !inside(ph[i].p_offset, ph[i].p_filesz)) continue;
      const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(b + ph[i].p_offset);
      const size_t n = ph[i].p_filesz / sizeof(ElfW(Dyn));
      uint64_t strtab = 0, strsz = 0, stroff = 0;
      std::vector<uint64_t> names;
      for (size_t k = 0; k < n && dyn[k].d_tag != DT_NULL; ++k) {
        if (dyn[k].d_tag == DT_STRTAB) strtab = dyn[k].d_un.d_ptr;
        if (dyn[k].d_tag == DT_STRSZ) strsz = dyn[k].d_un.d_val;
        if (dyn[k].d_tag == DT_NEEDED) names.push_back(dyn[k].d_un.d_val);
      }
      if (!fileoffset(strtab, stroff) || !inside(stroff, strsz)) break;
      for (uint64_t o : names)
        if (o < strsz) {
          const char* name = reinterpret_cast<const char*>(b + stroff + o);
          out.emplace_back(name, strnlen(name, strsz - o));
        }
      break;
    }
  }
  munmap(map, (size_t)size);
  return out;
}

// The folders the objects already loaded came from: where their fellows are looked for.
std::vector<std::string> loadedfolders() {
  std::vector<std::string> dirs;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& d = *static_cast<std::vector<std::string>*>(data);
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos && slash > 0) {
          const std::string dir = name.substr(0, slash + 1);
          if (std::find(d.begin(), d.end(), dir) == d.end()) d.push_back(dir);
        }
        return 0;
      },
      &dirs);
  return dirs;
}

// Opens, one at a time and those needed by others first, the libraries the given ones need: a
// single open of the decoder library would load them all at once, holding the loader's lock (which
// every other thread's thread start and symbol look-up needs) for the whole chain. Names whose file
// is not found are left to the open of the library that needs them.
void opendependenciesfirst(const std::vector<std::string>& tops) {
  const std::vector<std::string> dirs = loadedfolders();
  std::vector<std::string> order;
  std::set<std::string> seen(tops.begin(), tops.end());
  std::vector<std::string> queue = tops;
  for (size_t q = 0; q < queue.size() && queue.size() < 1024; ++q) {
    for (const std::string& dir : dirs) {
      if (access((dir + queue[q]).c_str(), R_OK) != 0) continue;
      for (std::string& n : neededby(dir + queue[q]))
        if (n.find('/') == std::string::npos && seen.insert(n).second) {
          queue.push_back(n);
          order.push_back(n);
        }
      break;
    }
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) dlopen(it->c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool loadall(bool stepwise) {
  if (stepwise)
    opendependenciesfirst({"libavutil.so." TW_STR(LIBAVUTIL_VERSION_MAJOR), "libswresample.so." TW_STR(LIBSWRESAMPLE_VERSION_MAJOR),
                           "libavcodec.so." TW_STR(LIBAVCODEC_VERSION_MAJOR), "libavformat.so." TW_STR(LIBAVFORMAT_VERSION_MAJOR)});
  void* util = dlopen("libavutil.so." TW_STR(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  void* swr = dlopen("libswresample.so." TW_STR(LIBSWRESAMPLE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  void* codec = dlopen("libavcodec.so." TW_STR(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  void* format = dlopen("libavformat.so." TW_STR(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  bool ok = true;
  plat__fftable& t = g_table;
  ok &= bind(util, "av_channel_layout_check", t.av_channel_layout_check);
  ok &= bind(util, "av_channel_layout_copy", t.av_channel_layout_copy);
  ok &= bind(util, "av_channel_layout_default", t.av_channel_layout_default);
  ok &= bind(util, "av_channel_layout_uninit", t.av_channel_layout_uninit);
  ok &= bind(util, "av_dict_free", t.av_dict_free);
  ok &= bind(util, "av_dict_set", t.av_dict_set);
  ok &= bind(format, "av_find_best_stream", t.av_find_best_stream);
  ok &= bind(util, "av_frame_alloc", t.av_frame_alloc);
  ok &= bind(util, "av_frame_free", t.av_frame_free);
  ok &= bind(util, "av_frame_unref", t.av_frame_unref);
  ok &= bind(util, "av_free", t.av_free);
  ok &= bind(util, "av_freep", t.av_freep);
  ok &= bind(util, "av_get_bytes_per_sample", t.av_get_bytes_per_sample);
  ok &= bind(util, "av_log_set_level", t.av_log_set_level);
  ok &= bind(util, "av_malloc", t.av_malloc);
  ok &= bind(codec, "av_packet_alloc", t.av_packet_alloc);
  ok &= bind(codec, "av_packet_free", t.av_packet_free);
  ok &= bind(codec, "av_packet_get_side_data", t.av_packet_get_side_data);
  ok &= bind(codec, "av_packet_unref", t.av_packet_unref);
  ok &= bind(format, "av_probe_input_buffer2", t.av_probe_input_buffer2);
  ok &= bind(format, "av_read_frame", t.av_read_frame);
  ok &= bind(util, "av_sample_fmt_is_planar", t.av_sample_fmt_is_planar);
  ok &= bind(format, "av_seek_frame", t.av_seek_frame);
  ok &= bind(codec, "avcodec_alloc_context3", t.avcodec_alloc_context3);
  ok &= bind(codec, "avcodec_flush_buffers", t.avcodec_flush_buffers);
  ok &= bind(codec, "avcodec_free_context", t.avcodec_free_context);
  ok &= bind(codec, "avcodec_open2", t.avcodec_open2);
  ok &= bind(codec, "avcodec_parameters_to_context", t.avcodec_parameters_to_context);
  ok &= bind(codec, "avcodec_receive_frame", t.avcodec_receive_frame);
  ok &= bind(codec, "avcodec_send_packet", t.avcodec_send_packet);
  ok &= bind(format, "avformat_alloc_context", t.avformat_alloc_context);
  ok &= bind(format, "avformat_close_input", t.avformat_close_input);
  ok &= bind(format, "avformat_find_stream_info", t.avformat_find_stream_info);
  ok &= bind(format, "avformat_open_input", t.avformat_open_input);
  ok &= bind(format, "avformat_seek_file", t.avformat_seek_file);
  ok &= bind(format, "avio_alloc_context", t.avio_alloc_context);
  ok &= bind(format, "avio_context_free", t.avio_context_free);
  ok &= bind(swr, "swr_alloc_set_opts2", t.swr_alloc_set_opts2);
  ok &= bind(swr, "swr_convert", t.swr_convert);
  ok &= bind(swr, "swr_free", t.swr_free);
  ok &= bind(swr, "swr_get_out_samples", t.swr_get_out_samples);
  ok &= bind(swr, "swr_init", t.swr_init);
  return ok;
}

std::once_flag g_once;

}  // namespace

bool plat__ffload() {
  std::call_once(g_once, [] { g_loaded = loadall(false); });
  return g_loaded;
}

// The worker loading ahead. A program that ends while the worker still opens libraries would run
// its end (the libraries' own ends, the leak check of a sanitized build) with a chain half loaded
// under it: the end waits until the load is done. The worker then stays parked for the life of the
// process rather than ending: some of the libraries keep per-thread allocations made by the thread
// that loaded them, which would be lost (and reported as leaks) with it. A child made by fork has
// no such worker and does not wait.
namespace {
struct taheadstate {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  pid_t pid = 0;
};
taheadstate* g_aheadstate = nullptr;  // made once, never freed: the parked worker waits on it to the end

void endahead() {
  taheadstate* a = g_aheadstate;
  if (!a || a->pid != getpid()) return;
  std::unique_lock<std::mutex> lock(a->m);
  a->cv.wait(lock, [a] { return a->done; });
}
}  // namespace

void plat__ffloadahead() {
  static std::once_flag once;
  std::call_once(once, [] {
    try {
      if (std::atexit(endahead) != 0) return;  // no way to wait for it at the end: the first open loads them
      auto* a = new taheadstate;
      a->pid = getpid();
      std::thread([a] {
        std::call_once(g_once, [] { g_loaded = loadall(true); });
        std::unique_lock<std::mutex> lock(a->m);
        a->done = true;
        a->cv.notify_all();
        a->cv.wait(lock, [] { return false; });  // parked to the end of the process
      }).detach();
      g_aheadstate = a;
    } catch (...) {
      // No worker: the first open loads them itself.
    }
  });
}

const plat__fftable& plat__ff() { return g_table; }
