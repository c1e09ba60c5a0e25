// The audio decoder libraries, opened on first use instead of at program start: they pull in a
// long chain of other libraries whose loading would otherwise delay every start, also of programs
// that never decode. Include after the libraries' own headers; calls by their usual names then go
// through the table, which `plat__ffload` must have filled first.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

struct plat__fftable {
  decltype(&::av_channel_layout_check) av_channel_layout_check = nullptr;
  decltype(&::av_channel_layout_copy) av_channel_layout_copy = nullptr;
  decltype(&::av_channel_layout_default) av_channel_layout_default = nullptr;
  decltype(&::av_channel_layout_uninit) av_channel_layout_uninit = nullptr;
  decltype(&::av_dict_free) av_dict_free = nullptr;
  decltype(&::av_dict_set) av_dict_set = nullptr;
  decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
  decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
  decltype(&::av_frame_free) av_frame_free = nullptr;
  decltype(&::av_frame_unref) av_frame_unref = nullptr;
  decltype(&::av_free) av_free = nullptr;
  decltype(&::av_freep) av_freep = nullptr;
  decltype(&::av_get_bytes_per_sample) av_get_bytes_per_sample = nullptr;
  decltype(&::av_log_set_level) av_log_set_level = nullptr;
  decltype(&::av_malloc) av_malloc = nullptr;
  decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
  decltype(&::av_packet_free) av_packet_free = nullptr;
  decltype(&::av_packet_get_side_data) av_packet_get_side_data = nullptr;
  decltype(&::av_packet_unref) av_packet_unref = nullptr;
  decltype(&::av_probe_input_buffer2) av_probe_input_buffer2 = nullptr;
  decltype(&::av_read_frame) av_read_frame = nullptr;
  decltype(&::av_sample_fmt_is_planar) av_sample_fmt_is_planar = nullptr;
  decltype(&::av_seek_frame) av_seek_frame = nullptr;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
  decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
  decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
  decltype(&::avcodec_open2) avcodec_open2 = nullptr;
  decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
  decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
  decltype(&::avformat_alloc_context) avformat_alloc_context = nullptr;
  decltype(&::avformat_close_input) avformat_close_input = nullptr;
  decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
  decltype(&::avformat_open_input) avformat_open_input = nullptr;
  decltype(&::avformat_seek_file) avformat_seek_file = nullptr;
  decltype(&::avio_alloc_context) avio_alloc_context = nullptr;
  decltype(&::avio_context_free) avio_context_free = nullptr;
  decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2 = nullptr;
  decltype(&::swr_convert) swr_convert = nullptr;
  decltype(&::swr_free) swr_free = nullptr;
  decltype(&::swr_get_out_samples) swr_get_out_samples = nullptr;
  decltype(&::swr_init) swr_init = nullptr;
};

// Opens the libraries once (thread-safe); false when one of them or one function is missing.
bool plat__ffload();
// Starts opening the libraries on a worker of their own, once, for a caller that will open a file
// soon: the loading (a long chain of libraries) then overlaps its other work, and the first
// plat__ffload waits only for what is left of it.
void plat__ffloadahead();
// The filled table; only valid after plat__ffload answered true.
const plat__fftable& plat__ff();

#ifndef PLAT_FF_TABLEONLY

#define av_channel_layout_check (plat__ff().av_channel_layout_check)
#define av_channel_layout_copy (plat__ff().av_channel_layout_copy)
#define av_channel_layout_default (plat__ff().av_channel_layout_default)
#define av_channel_layout_uninit (plat__ff().av_channel_layout_uninit)
#define av_dict_free (plat__ff().av_dict_free)
#define av_dict_set (plat__ff().av_dict_set)
#define av_find_best_stream (plat__ff().av_find_best_stream)
#define av_frame_alloc (plat__ff().av_frame_alloc)
#define av_frame_free (plat__ff().av_frame_free)
#define av_frame_unref (plat__ff().av_frame_unref)
#define av_free (plat__ff().av_free)
#define av_freep (plat__ff().av_freep)
#define av_get_bytes_per_sample (plat__ff().av_get_bytes_per_sample)
#define av_log_set_level (plat__ff().av_log_set_level)
#define av_malloc (plat__ff().av_malloc)
#define av_packet_alloc (plat__ff().av_packet_alloc)
#define av_packet_free (plat__ff().av_packet_free)
#define av_packet_get_side_data (plat__ff().av_packet_get_side_data)
#define av_packet_unref (plat__ff().av_packet_unref)
#define av_probe_input_buffer2 (plat__ff().av_probe_input_buffer2)
#define av_read_frame (plat__ff().av_read_frame)
#define av_sample_fmt_is_planar (plat__ff().av_sample_fmt_is_planar)
#define av_seek_frame (plat__ff().av_seek_frame)
#define avcodec_alloc_context3 (plat__ff().avcodec_alloc_context3)
#define avcodec_flush_buffers (plat__ff().avcodec_flush_buffers)
#define avcodec_free_context (plat__ff().avcodec_free_context)
#define avcodec_open2 (plat__ff().avcodec_open2)
#define avcodec_parameters_to_context (plat__ff().avcodec_parameters_to_context)
#define avcodec_receive_frame (plat__ff().avcodec_receive_frame)
#define avcodec_send_packet (plat__ff().avcodec_send_packet)
#define avformat_alloc_context (plat__ff().avformat_alloc_context)
#define avformat_close_input (plat__ff().avformat_close_input)
#define avformat_find_stream_info (plat__ff().avformat_find_stream_info)
#define avformat_open_input (plat__ff().avformat_open_input)
#define avformat_seek_file (plat__ff().avformat_seek_file)
#define avio_alloc_context (plat__ff().avio_alloc_context)
#define avio_context_free (plat__ff().avio_context_free)
#define swr_alloc_set_opts2 (plat__ff().swr_alloc_set_opts2)
#define swr_convert (plat__ff().swr_convert)
#define swr_free (plat__ff().swr_free)
#define swr_get_out_samples (plat__ff().swr_get_out_samples)
#define swr_init (plat__ff().swr_init)
#endif
