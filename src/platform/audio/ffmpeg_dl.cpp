// Opens the audio decoder libraries by their version names from the headers we were built with.
#include <dlfcn.h>

#include <mutex>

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

bool loadall() {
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

}  // namespace

bool plat__ffload() {
  static std::once_flag once;
  std::call_once(once, [] { g_loaded = loadall(); });
  return g_loaded;
}

const plat__fftable& plat__ff() { return g_table; }
