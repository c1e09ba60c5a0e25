#include "platform/audio/audio_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/audio/ffmpeg_dl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/audio/audio_core.h"
#include "platform/win32_media.h"

namespace audio {

namespace {

// Demuxers of plain audio containers. Playlist, concat, HLS, DASH, image and network demuxers are
// left out: they open other files or addresses named inside the file.
const char* const kallowed[] = {"mp3", "aac", "ac3", "eac3", "flac", "ogg", "wav", "w64", "aiff",
                                "au",  "amr", "amrnb", "amrwb", "asf", "mov", "caf"};
const char kwhitelist[] = "mp3,aac,ac3,eac3,flac,ogg,wav,w64,aiff,au,amr,amrnb,amrwb,asf,mov,caf";
// A probe must be at least this sure of the container; weaker guesses are how random bytes pass.
constexpr int kminprobescore = 25;
constexpr int kiobuffer = 32768;
constexpr int kmaxchannels = 64;
// Rates beyond any real recording would only make the resampler build enormous filters.
constexpr int kmaxrate = 768000;
// The ring holds half a second; the mixer wakes the decoder once it holds less than half of that,
// so the decoder tops it up in batches of about 250 ms: a sound server's 171 ms passes wake it every
// other pass, not every one, while 250 ms stays queued for a decoder slow to wake. What is queued
// here is not yet mixed: pause, seeks and the volume are heard no later for it.
constexpr double kringseconds = 0.5;
constexpr int kmaxbadpackets = 1000;
// Below an estimated duration by more than either engine rounds a position (MCI floors to 10 ms).
constexpr double kestimatemargin = 0.011;

// The time an open may spend counting packets: processor time of the opening thread (so a loaded
// machine gives the same answer), and a ceiling of wall time for a slow disk.
std::atomic<int> g_scanbudgetms{100};
std::atomic<int> g_seekdelayms{0};
constexpr int kscanwallms = 1000;

struct scanclock {
  double cpu0 = cpu();
  std::chrono::steady_clock::time_point wall0 = std::chrono::steady_clock::now();
  static double cpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
  }
  bool spent() const {
    const int budget = g_scanbudgetms.load(std::memory_order_relaxed);
    if (cpu() - cpu0 > budget / 1000.0) return true;
    return std::chrono::steady_clock::now() - wall0 > std::chrono::milliseconds(std::max(budget, kscanwallms));
  }
};

bool allowedformat(const char* name) {
  if (!name) return false;
  std::string first(name, std::strcspn(name, ","));
  for (const char* a : kallowed)
    if (first == a) return true;
  return false;
}

// Nothing but the descriptor the layer opened may be read: refuse every other open.
int refuseopen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

int readfd(void* opaque, uint8_t* buf, int size) {
  int fd = *static_cast<int*>(opaque);
  for (;;) {
    ssize_t n = ::read(fd, buf, (size_t)size);
    if (n > 0) return (int)n;
    if (n == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

int64_t seekfd(void* opaque, int64_t offset, int whence) {
  int fd = *static_cast<int*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat st;
    return fstat(fd, &st) == 0 ? (int64_t)st.st_size : AVERROR(errno);
  }
  off_t r = lseek(fd, (off_t)offset, whence & ~AVSEEK_FORCE);
  return r < 0 ? AVERROR(errno) : (int64_t)r;
}

}  // namespace

// The container, codec and resampler of one stream. Used by one thread at a time: the opening
// thread until the stream starts, then the decoder thread.
class decoder {
 public:
  int fd = -1;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* cc = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  int si = -1;
  AVRational tb{1, 1};
  int64_t startts = 0;
  int outrate = kfallbackrate;

  // The resampler's input as configured.
  int inrate = 0;
  int infmt = -1;
  AVChannelLayout inlayout{};

  double nexttime = 0;    // media time of the next decoded sample when a frame carries none
  double discardto = -1;  // samples before this media time are dropped (after a seek)
  double firstframetime = -1;
  int64_t framesdecoded = 0;
  bool flushing = false;
  bool done = false;
  int baddata = 0;  // damaged packets in a row
  bool failed = false;

  // Converted frames not yet in the ring (interleaved stereo).
  std::vector<float> staging;
  size_t stagingpos = 0;  // frames already handed on

  // Free space of the stream's ring, where a frame that needs no conversion but to float may go
  // straight, without the resampler and the staging buffer. Set only around the decoder thread's
  // own decoding, never while seeking (whose frames precede the flush point).
  struct ringspace {
    float* ring = nullptr;
    uint64_t capacity = 0;  // frames
    uint64_t at = 0;        // write position (frames, not wrapped)
    uint64_t room = 0;      // frames free
  };
  ringspace* direct = nullptr;

  ~decoder() {
    swr_free(&swr);
    av_channel_layout_uninit(&inlayout);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&cc);
    avformat_close_input(&fmt);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (fd >= 0) ::close(fd);
  }

  size_t stagedframes() const { return staging.size() / kchannels - stagingpos; }
  void clearstaging() {
    staging.clear();
    stagingpos = 0;
  }

  openresult open() {
    pkt = av_packet_alloc();
    frame = av_frame_alloc();
    auto* buf = static_cast<uint8_t*>(av_malloc(kiobuffer));
    if (!pkt || !frame || !buf) {
      av_free(buf);
      return openresult::nomemory;
    }
    io = avio_alloc_context(buf, kiobuffer, 0, &fd, readfd, nullptr, seekfd);
    if (!io) {
      av_free(buf);
      return openresult::nomemory;
    }
    const AVInputFormat* ifmt = nullptr;
    int score = av_probe_input_buffer2(io, &ifmt, "", nullptr, 0, 0);
    if (score < kminprobescore || !ifmt || !allowedformat(ifmt->name)) return openresult::unsupported;

    fmt = avformat_alloc_context();
    if (!fmt) return openresult::nomemory;
    fmt->pb = io;
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    fmt->io_open = refuseopen;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "format_whitelist", kwhitelist, 0);
    int r = avformat_open_input(&fmt, "", ifmt, &opts);
    av_dict_free(&opts);
    if (r < 0) return openresult::unsupported;  // fmt freed on failure
    if (avformat_find_stream_info(fmt, nullptr) < 0) return openresult::unsupported;

    const AVCodec* codec = nullptr;
    si = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (si < 0 || !codec) return openresult::unsupported;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
      if ((int)i != si) fmt->streams[i]->discard = AVDISCARD_ALL;
    AVStream* st = fmt->streams[si];
    tb = st->time_base;
    if (tb.num <= 0 || tb.den <= 0) return openresult::unsupported;
    startts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;

    cc = avcodec_alloc_context3(codec);
    if (!cc) return openresult::nomemory;
    if (avcodec_parameters_to_context(cc, st->codecpar) < 0) return openresult::unsupported;
    cc->pkt_timebase = tb;
    cc->thread_count = 1;
    if (avcodec_open2(cc, codec, nullptr) < 0) return openresult::unsupported;
    if (cc->sample_rate <= 0 || cc->sample_rate > kmaxrate || cc->ch_layout.nb_channels <= 0 ||
        cc->ch_layout.nb_channels > kmaxchannels)
      return openresult::unsupported;
    return openresult::ok;
  }

  // Seconds of audio in the stream. Exact where the container says it exactly, or where an MP3's
  // information header gives the frame count with the encoder's delay and padding. Otherwise the
  // packets are counted from the start, for at most the open's time budget: a scan that does not
  // finish in time (a long file, or a slow disk) ends with an estimate from the part it read, and
  // `estimated` is set. The reader returns to the start either way.
  double exactduration(bool& estimated) {
    estimated = false;
    AVStream* st = fmt->streams[si];
    double d = -1;
    bool mp3 = std::strcmp(fmt->iformat->name, "mp3") == 0;
    if (fmt->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE && !mp3) {
      if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        d = (double)st->duration * av_q2d(tb);
      else if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        d = (double)fmt->duration / AV_TIME_BASE;
    }
    if (d > 0 && std::isfinite(d)) return d;
    if (mp3 && (d = mp3headerduration()) > 0) return d;

    const scanclock budget;
    int64_t first = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE, sum = 0, skipped = 0, packets = 0;
    bool complete = true;
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == si) {
        int64_t dur = std::max<int64_t>(pkt->duration, 0);
        sum += dur;
        if (pkt->pts != AV_NOPTS_VALUE) {
          first = first == AV_NOPTS_VALUE ? pkt->pts : std::min(first, pkt->pts);
          end = end == AV_NOPTS_VALUE ? pkt->pts + dur : std::max(end, pkt->pts + dur);
        }
        size_t n = 0;
        if (const uint8_t* sd = av_packet_get_side_data(pkt, AV_PKT_DATA_SKIP_SAMPLES, &n); sd && n >= 8)
          skipped += (int64_t)AV_RL32(sd) + (int64_t)AV_RL32(sd + 4);
      }
      av_packet_unref(pkt);
      if ((++packets & 63) == 0 && budget.spent()) {
        complete = false;
        break;
      }
    }
    d = end != AV_NOPTS_VALUE ? (double)(end - first) * av_q2d(tb) : (double)sum * av_q2d(tb);
    d -= (double)skipped / cc->sample_rate;
    if (!complete) {
      // What was read, in proportion to the whole file; the container's own figure when nothing
      // useful was read.
      struct stat fs;
      const int64_t at = (int64_t)lseek(fd, 0, SEEK_CUR), size = fstat(fd, &fs) == 0 ? (int64_t)fs.st_size : 0;
      if (d > 0 && at > 0 && size > at)
        d *= (double)size / (double)at;
      else if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        d = (double)fmt->duration / AV_TIME_BASE;
      estimated = true;
    }
    if (av_seek_frame(fmt, si, startts, AVSEEK_FLAG_BACKWARD) < 0) av_seek_frame(fmt, -1, 0, AVSEEK_FLAG_BYTE);
    return d;
  }

  // The duration an MP3's Xing or Info header gives when it carries the frame count and the LAME
  // extension's encoder delay and padding (what the decoder drops at both ends); -1 when it does
  // not, or when the file is shorter than the header says (cut off: its packets are counted).
  double mp3headerduration() {
    uint8_t b[16384];
    const ssize_t got = ::pread(fd, b, sizeof b, 0);
    struct stat st;
    if (got < 64 || fstat(fd, &st) != 0) return -1;
    const size_t n = (size_t)got;
    size_t at = 0;
    if (b[0] == 'I' && b[1] == 'D' && b[2] == '3' && n >= 10) {
      // An ID3v2 tag: its size in 7-bit bytes, the header and an optional footer.
      const uint64_t tag = ((uint64_t)(b[6] & 0x7F) << 21) | ((b[7] & 0x7F) << 14) | ((b[8] & 0x7F) << 7) | (b[9] & 0x7F);
      uint8_t f[192];
      const uint64_t frameat = 10 + tag + ((b[5] & 0x10) ? 10 : 0);
      const ssize_t fg = ::pread(fd, f, sizeof f, (off_t)frameat);
      if (fg < (ssize_t)sizeof f) return -1;
      return mp3infoframe(f, sizeof f, frameat, (uint64_t)st.st_size);
    }
    for (; at + 192 <= n; ++at)
      if (b[at] == 0xFF && (b[at + 1] & 0xE0) == 0xE0) return mp3infoframe(b + at, n - at, at, (uint64_t)st.st_size);
    return -1;
  }

  // `f` holds the first frame of the stream, which starts `at` bytes into a file of `size` bytes.
  double mp3infoframe(const uint8_t* f, size_t n, uint64_t at, uint64_t size) {
    if (n < 192 || f[0] != 0xFF || (f[1] & 0xE0) != 0xE0) return -1;
    const int version = (f[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (f[1] >> 1) & 3;    // 1 layer III
    const int rateindex = (f[2] >> 2) & 3;
    if (version == 1 || layer != 1 || rateindex == 3 || (f[2] >> 4) == 0 || (f[2] >> 4) == 15) return -1;
    static const int rates[3] = {44100, 48000, 32000};
    const int rate = rates[rateindex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const bool mono = (f[3] >> 6) == 3;
    const int spf = version == 3 ? 1152 : 576;
    const size_t side = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const uint8_t* x = f + 4 + side;
    if (std::memcmp(x, "Xing", 4) != 0 && std::memcmp(x, "Info", 4) != 0) return -1;
    const uint32_t flags = AV_RB32(x + 4);
    if (!(flags & 1) || rate != cc->sample_rate) return -1;
    size_t o = 8;
    const uint32_t frames = AV_RB32(x + o);
    o += 4;
    if (flags & 2) {
      if (at + AV_RB32(x + o) > size) return -1;  // cut off after the header was written
      o += 4;
    }
    if (flags & 4) o += 100;
    if (flags & 8) o += 4;
    const uint8_t* lame = x + o;
    if (4 + side + o + 24 > n) return -1;
    if (std::memcmp(lame, "LAME", 4) != 0 && std::memcmp(lame, "Lavf", 4) != 0 && std::memcmp(lame, "Lavc", 4) != 0)
      return -1;
    const int delay = (lame[21] << 4) | (lame[22] >> 4);
    const int padding = ((lame[22] & 0x0F) << 8) | lame[23];
    const int64_t samples = (int64_t)frames * spf - delay - padding;
    return samples > 0 ? (double)samples / rate : -1;
  }

  bool setupresampler(const AVFrame* f) {
    swr_free(&swr);
    av_channel_layout_uninit(&inlayout);
    AVChannelLayout in{};
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f->ch_layout) == 0)
      av_channel_layout_default(&in, f->ch_layout.nb_channels);  // e.g. ambisonic files with no mask
    else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
      return false;
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    int r = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLT, outrate, &in, (AVSampleFormat)f->format,
                                f->sample_rate, 0, nullptr);
    if (r < 0 || swr_init(swr) < 0) {
      av_channel_layout_uninit(&in);
      swr_free(&swr);
      return false;
    }
    inlayout = in;
    inrate = f->sample_rate;
    infmt = f->format;
    return true;
  }

  // Converts one decoded frame into the staging buffer, dropping samples before `discardto`.
  bool convert(const AVFrame* f) {
    if (f->sample_rate <= 0 || f->sample_rate > kmaxrate || f->nb_samples <= 0 || f->ch_layout.nb_channels <= 0 ||
        f->ch_layout.nb_channels > kmaxchannels)
      return true;  // nothing playable in it
    const bool plain = plainstereo(f);
    if (plain) {
      swr_free(&swr);  // as any change of the input's form: the resampler starts anew after it
    } else if (!swr || f->sample_rate != inrate || f->format != infmt ||
               f->ch_layout.nb_channels != inlayout.nb_channels) {
      if (!setupresampler(f)) return false;
    }
    double t = nexttime;
    if (f->best_effort_timestamp != AV_NOPTS_VALUE) t = (double)(f->best_effort_timestamp - startts) * av_q2d(tb);
    if (firstframetime < 0) firstframetime = t;
    nexttime = t + (double)f->nb_samples / f->sample_rate;
    int skip = 0;
    if (discardto >= 0) {
      double s = std::nearbyint((discardto - t) * f->sample_rate);
      if (s >= f->nb_samples) return true;
      skip = s > 0 ? (int)s : 0;
      discardto = -1;
    }
    int n = f->nb_samples - skip;
    const uint8_t* in[kmaxchannels];
    int bps = av_get_bytes_per_sample((AVSampleFormat)f->format);
    if (av_sample_fmt_is_planar((AVSampleFormat)f->format)) {
      for (int c = 0; c < f->ch_layout.nb_channels; ++c) in[c] = f->extended_data[c] + (size_t)skip * bps;
    } else {
      in[0] = f->extended_data[0] + (size_t)skip * bps * f->ch_layout.nb_channels;
    }
    if (plain) return tofloat((AVSampleFormat)f->format, in, n);
    return resample(in, n);
  }

  // Frames `from` .. `from + count` of the input, as float stereo at `out`.
  static void convertrun(AVSampleFormat fmt, const uint8_t* const* in, int from, int count, float* out) {
    const auto s16 = [](const uint8_t* p) { return reinterpret_cast<const int16_t*>(p); };
    const auto s32 = [](const uint8_t* p) { return reinterpret_cast<const int32_t*>(p); };
    const auto flt = [](const uint8_t* p) { return reinterpret_cast<const float*>(p); };
    const int first = 2 * from, samples = 2 * count;
    switch (fmt) {
      case AV_SAMPLE_FMT_S16:
        for (int i = 0; i < samples; ++i) out[i] = s16(in[0])[first + i] * (1.0f / (1 << 15));
        break;
      case AV_SAMPLE_FMT_S16P:
        for (int i = 0; i < count; ++i) {
          out[2 * i] = s16(in[0])[from + i] * (1.0f / (1 << 15));
          out[2 * i + 1] = s16(in[1])[from + i] * (1.0f / (1 << 15));
        }
        break;
      case AV_SAMPLE_FMT_S32:
        for (int i = 0; i < samples; ++i) out[i] = s32(in[0])[first + i] * (1.0f / (1U << 31));
        break;
      case AV_SAMPLE_FMT_S32P:
        for (int i = 0; i < count; ++i) {
          out[2 * i] = s32(in[0])[from + i] * (1.0f / (1U << 31));
          out[2 * i + 1] = s32(in[1])[from + i] * (1.0f / (1U << 31));
        }
        break;
      case AV_SAMPLE_FMT_FLT:
        std::memcpy(out, flt(in[0]) + first, sizeof(float) * (size_t)samples);
        break;
      default:  // AV_SAMPLE_FMT_FLTP
        for (int i = 0; i < count; ++i) {
          out[2 * i] = flt(in[0])[from + i];
          out[2 * i + 1] = flt(in[1])[from + i];
        }
        break;
    }
  }

  // Stereo at the output rate in a sample format tofloat knows: the resampler would only convert
  // each sample to float.
  bool plainstereo(const AVFrame* f) const {
    if (f->sample_rate != outrate || f->ch_layout.nb_channels != kchannels) return false;
    if (f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC &&
        (f->ch_layout.order != AV_CHANNEL_ORDER_NATIVE || f->ch_layout.u.mask != AV_CH_LAYOUT_STEREO))
      return false;
    switch (f->format) {
      case AV_SAMPLE_FMT_S16: case AV_SAMPLE_FMT_S16P: case AV_SAMPLE_FMT_S32: case AV_SAMPLE_FMT_S32P:
      case AV_SAMPLE_FMT_FLT: case AV_SAMPLE_FMT_FLTP:
        return true;
      default:
        return false;
    }
  }

  // The resampler's conversion of `n` stereo frames (the same expression for each sample, so the
  // same floats), into the ring when it has room for all of them and nothing is staged before them,
  // else onto the staging buffer.
  bool tofloat(AVSampleFormat fmt, const uint8_t* const* in, int n) {
    float* out = nullptr;
    uint64_t first = (uint64_t)n;  // frames up to the ring's end
    if (direct && stagedframes() == 0 && direct->room >= (uint64_t)n) {
      const uint64_t at = direct->at % direct->capacity;
      out = direct->ring + at * kchannels;
      first = std::min<uint64_t>(first, direct->capacity - at);
      direct->at += (uint64_t)n;
      direct->room -= (uint64_t)n;
    } else {
      const size_t old = staging.size();
      staging.resize(old + (size_t)n * kchannels);
      out = staging.data() + old;
    }
    convertrun(fmt, in, 0, (int)first, out);
    if (first < (uint64_t)n) convertrun(fmt, in, (int)first, n - (int)first, direct->ring);  // from the ring's start
    return true;
  }

  bool resample(const uint8_t** in, int n) {
    int cap = swr_get_out_samples(swr, n);
    if (cap < 0) return false;
    if (cap == 0) return true;
    size_t old = staging.size();
    staging.resize(old + (size_t)cap * kchannels);
    uint8_t* out = reinterpret_cast<uint8_t*>(staging.data() + old);
    int got = swr_convert(swr, &out, cap, in, n);
    if (got < 0) {
      staging.resize(old);
      return false;
    }
    staging.resize(old + (size_t)got * kchannels);
    return true;
  }

  // Decodes until at least one frame was converted (true) or the stream has ended (false; the
  // decoder and resampler have been drained into the staging buffer).
  bool decodesome() {
    if (done) return false;
    for (;;) {
      int r = avcodec_receive_frame(cc, frame);
      if (r == 0) {
        ++framesdecoded;
        baddata = 0;
        bool ok = convert(frame);
        av_frame_unref(frame);
        if (!ok) {
          failed = true;
          done = true;
          return false;
        }
        return true;
      }
      // The decoder wants input; or it met a damaged packet, which is passed over unless damage
      // goes on and on. Anything else (drained, or a drained decoder asking for more) is the end.
      bool wantsinput = r == AVERROR(EAGAIN) && !flushing;
      bool damaged = !flushing && r != AVERROR(EAGAIN) && r != AVERROR_EOF && ++baddata < kmaxbadpackets;
      if (!wantsinput && !damaged) {
        if (swr) resample(nullptr, 0);
        done = true;
        return false;
      }
      r = av_read_frame(fmt, pkt);
      if (r < 0) {
        avcodec_send_packet(cc, nullptr);
        flushing = true;
        continue;
      }
      if (pkt->stream_index == si) {
        r = avcodec_send_packet(cc, pkt);
        if (r == AVERROR(ENOMEM)) {
          av_packet_unref(pkt);
          failed = true;
          done = true;
          return false;
        }
        // Damaged packets are skipped; the next one may decode.
      }
      av_packet_unref(pkt);
    }
  }

  // Positions the decoder so that the next converted sample is the one at `t` seconds. Containers
  // that cannot land exactly land earlier and the samples before `t` are decoded and dropped.
  void seekto(double t) {
    static const double margins[] = {0.25, 1.0, 4.0, 16.0, -1.0};
    for (double m : margins) {
      clearstaging();
      done = false;
      flushing = false;
      double from = m < 0 ? 0.0 : std::max(t - m, 0.0);
      int64_t ts = startts + (int64_t)std::floor(from / av_q2d(tb));
      int r = m < 0 ? -1 : avformat_seek_file(fmt, si, INT64_MIN, ts, ts, 0);
      if (r < 0 && m >= 0) r = av_seek_frame(fmt, si, ts, AVSEEK_FLAG_BACKWARD);
      if (r < 0) {
        if (av_seek_frame(fmt, si, startts, AVSEEK_FLAG_BACKWARD) < 0) av_seek_frame(fmt, -1, 0, AVSEEK_FLAG_BYTE);
        from = 0;
        m = -1;
      }
      avcodec_flush_buffers(cc);
      swr_free(&swr);
      nexttime = from;
      discardto = t;
      firstframetime = -1;
      int64_t before = framesdecoded;
      while (framesdecoded == before && decodesome()) {
      }
      // Landed after the target: go back further (the last try reads from the start).
      if (m >= 0 && firstframetime > t + 0.001) continue;
      return;
    }
  }
};

stream::stream() = default;

stream::~stream() {
  {
    std::lock_guard<std::mutex> g(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  if (attached_) detach(this);
  if (thread_.joinable()) thread_.join();
}

openresult stream::open(const std::string& linuxpath, int outrate, std::unique_ptr<stream>& out) {
  out.reset();
  // Non-blocking, so a FIFO or device cannot hang the caller; only regular files are played.
  int fd = ::open(linuxpath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? openresult::notfound : openresult::denied;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return openresult::denied;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return openfd(fd, outrate, out);
}

openresult stream::openfd(int fd, int outrate, std::unique_ptr<stream>& out) {
  out.reset();
  if (!plat__ffload()) {
    if (fd >= 0) ::close(fd);
    return openresult::unsupported;
  }
  // Damaged files are expected here; the library's messages would only fill the terminal.
  static const bool quiet = (av_log_set_level(AV_LOG_FATAL), true);
  (void)quiet;
  std::unique_ptr<stream> s;
  try {
    s.reset(new stream);
    s->dec_ = std::make_unique<decoder>();
  } catch (...) {
    if (fd >= 0) ::close(fd);
    return openresult::nomemory;
  }
  decoder& d = *s->dec_;
  d.fd = fd;
  d.outrate = outrate;
  if (fd < 0 || outrate < 8000) return openresult::unsupported;
  try {
    openresult r = d.open();
    if (r != openresult::ok) return r;
    s->duration_ = d.exactduration(s->estimated_);
    if (!(s->duration_ > 0) || !std::isfinite(s->duration_)) return openresult::unsupported;
    // Something must decode, or the file is not what its container claims.
    while (d.framesdecoded == 0 && d.decodesome()) {
    }
    if (d.framesdecoded == 0 || d.failed) return openresult::unsupported;
    s->outrate_ = outrate;
    s->capacity_ = (uint64_t)std::ceil(kringseconds * outrate);
    s->ring_.assign(s->capacity_ * kchannels, 0.0f);
  } catch (const std::bad_alloc&) {
    return openresult::nomemory;
  }
  out = std::move(s);
  return openresult::ok;
}

int stream::sourcerate() const { return dec_->cc ? dec_->cc->sample_rate : 0; }
int stream::sourcechannels() const { return dec_->cc ? dec_->cc->ch_layout.nb_channels : 0; }

bool stream::start(std::function<void(unsigned)> events) {
  if (thread_.joinable()) return false;
  events_ = std::move(events);
  if (!attach(this)) return false;
  attached_ = true;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    detach(this);
    attached_ = false;
    return false;
  }
  return true;
}

void stream::notify(unsigned event) {
  if (events_) events_(event);
}

// Nothing has been heard since the stream was opened or last moved.
bool stream::fresh() const {
  return !seeking() && flushdone_.load(std::memory_order_acquire) == flushseq_.load(std::memory_order_acquire) &&
         played_.load(std::memory_order_acquire) == flushbase_.load(std::memory_order_acquire);
}

bool stream::play() {
  if (!opendevice()) return false;
  if (!playing_.load(std::memory_order_acquire) && fresh()) hold_.store(outrate_ / 10, std::memory_order_release);
  playing_.store(true, std::memory_order_release);
  return true;
}

void stream::pause() {
  playing_.store(false, std::memory_order_release);
  settle();
}

void stream::seek(double seconds) {
  if (!(seconds >= 0)) seconds = 0;  // NaN too
  if (seconds > duration_) seconds = duration_;
  // A start's hold waits for this seek: it ends here, once the seek is under way (or, to the
  // point where the start stands, at once).
  if (fresh() && !ended() && std::llround(seconds * outrate_) == (int64_t)played_.load(std::memory_order_acquire)) {
    hold_.store(0, std::memory_order_release);
    return;
  }
  {
    std::lock_guard<std::mutex> g(lock_);
    seektarget_.store(seconds);
    seekgen_.fetch_add(1, std::memory_order_acq_rel);
  }
  hold_.store(0, std::memory_order_release);
  wake_.notify_all();
  // A playing stream that had ended plays on from the new point: it needs the device again.
  if (playing_.load(std::memory_order_acquire)) opendevice();
}

bool stream::seeking() const {
  return seekgen_.load(std::memory_order_acquire) != donegen_.load(std::memory_order_acquire);
}

bool stream::ended() const {
  uint64_t g = seekgen_.load(std::memory_order_acquire);
  return donegen_.load(std::memory_order_acquire) == g && endgen_.load(std::memory_order_acquire) == g;
}

double stream::position() const {
  // Until the mixer has taken up a finished seek, the count of played frames is the old one.
  if (seeking() || flushdone_.load(std::memory_order_acquire) != flushseq_.load(std::memory_order_acquire))
    return seektarget_.load();
  if (ended()) return duration_;
  double p = (double)played_.load(std::memory_order_acquire) / outrate_;
  // An estimated duration may be short of the audio: the position reaches it only at the end, so
  // whoever waits for the end neither stops early nor waits forever.
  return std::min(p, estimated_ ? std::max(duration_ - kestimatemargin, 0.0) : duration_);
}

bool stream::buffered() const {
  return ended() || eof_.load(std::memory_order_acquire) ||
         write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire) > 0;
}

bool stream::mixinto(float* out, int frames) {
  // While the mixer waits for streams, a playing stream's seek under way is waited for too.
  if (testwaitingforstreams() && playing_.load(std::memory_order_acquire))
    for (int i = 0; i < 2000 && seeking(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A flush from a finished or later seek drops what was queued before it.
  uint64_t fs = flushseq_.load(std::memory_order_acquire);
  if (fs != flushdone_.load(std::memory_order_relaxed)) {
    read_.store(flushat_.load(std::memory_order_relaxed), std::memory_order_release);
    played_.store(flushbase_.load(std::memory_order_relaxed), std::memory_order_release);
    flushdone_.store(fs, std::memory_order_release);
    primed_ = false;
  }
  // The gate first: Play after a seek then guarantees that the seek is seen as well.
  if (!playing_.load(std::memory_order_acquire)) return false;
  uint64_t d = donegen_.load(std::memory_order_acquire);
  // A playing stream whose seek is under way sounds again once it is done: it holds the device
  // meanwhile, however long the decoder takes.
  if (seekgen_.load(std::memory_order_acquire) != d) return true;
  // Played to its end: it no longer counts as sounding, so the device may rest.
  if (endgen_.load(std::memory_order_acquire) == d) return false;
  uint64_t r = read_.load(std::memory_order_relaxed);
  uint64_t w = write_.load(std::memory_order_acquire);
  // Start (and restart after a seek) only with a cushion queued, so a decoder thread that is slow
  // to get going delays the start instead of tearing a gap into it (100 ms).
  if (!primed_) {
    const uint64_t cushion = (uint64_t)outrate_ / 10;
    if (w - r < cushion && testwaitingforstreams()) w = waitfor(r, cushion);
    if (w - r < cushion && !eof_.load(std::memory_order_acquire)) return true;
    primed_ = true;
  }
  if (hold_.load(std::memory_order_relaxed) > 0) {
    hold_.fetch_sub(frames, std::memory_order_relaxed);
    return true;
  }
  if (w - r < (uint64_t)frames && testwaitingforstreams()) w = waitfor(r, (uint64_t)frames);
  uint64_t n = std::min<uint64_t>(w - r, (uint64_t)frames);
  // At most two runs: up to the ring's end, then from its start.
  for (uint64_t done = 0; done < n;) {
    const uint64_t at = (r + done) % capacity_, run = std::min(n - done, capacity_ - at);
    const float* src = &ring_[at * kchannels];
    float* dst = out + done * kchannels;
    for (uint64_t i = 0; i < run * kchannels; ++i) dst[i] += src[i];
    done += run;
  }
  read_.store(r + n, std::memory_order_release);
  played_.fetch_add(n, std::memory_order_acq_rel);
  if (n < (uint64_t)frames && eof_.load(std::memory_order_acquire) && write_.load(std::memory_order_acquire) == r + n) {
    endgen_.store(d, std::memory_order_release);
    wakedecoder();  // it reports the end
  } else if (w - (r + n) < refillbelow() && !eof_.load(std::memory_order_acquire) &&
             !hungry_.load(std::memory_order_acquire)) {
    wakedecoder();
  }
  return true;
}

// While the mixer waits for streams: wakes the decoder and waits (2 s at most) until the ring holds
// `frames` past `r` or the end is queued; the write position then.
uint64_t stream::waitfor(uint64_t r, uint64_t frames) {
  wakedecoder();
  uint64_t w = write_.load(std::memory_order_acquire);
  for (int i = 0; i < 2000 && w - r < frames && !eof_.load(std::memory_order_acquire); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w = write_.load(std::memory_order_acquire);
  }
  return w;
}

// The ring level below which the decoder tops the ring up again: 250 of its 500 ms. The decoder then
// works in a few bursts a second instead of waking for every pass.
uint64_t stream::refillbelow() const { return capacity_ / 2; }

// Called by the mixer. The flag is set under the decoder's lock, so a decoder about to wait sees it
// or is already waiting when the notify comes: no wake is lost. The lock is held only for moments
// on the decoder side (never while it decodes).
void stream::wakedecoder() {
  {
    std::lock_guard<std::mutex> g(lock_);
    hungry_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
}

// Frames the decoder thread may write at `w`, its write position.
uint64_t stream::ringroom(uint64_t w) const {
  uint64_t r = read_.load(std::memory_order_acquire);
  // After a flush the mixer has not yet given up the stale frames: count from the flush point.
  uint64_t fa = flushat_.load(std::memory_order_relaxed);
  if (flushseq_.load(std::memory_order_relaxed) != 0 && r < fa) r = fa;
  return capacity_ - std::min(capacity_, w - r);
}

// Moves staged frames into the ring as far as it has room; true when something moved.
bool stream::pushstaging() {
  decoder& d = *dec_;
  size_t left = d.stagedframes();
  if (!left) return false;
  uint64_t w = write_.load(std::memory_order_relaxed);
  uint64_t n = std::min<uint64_t>(ringroom(w), left);
  if (!n) return false;
  const float* src = d.staging.data() + d.stagingpos * kchannels;
  for (uint64_t done = 0; done < n;) {
    const uint64_t at = (w + done) % capacity_, run = std::min(n - done, capacity_ - at);
    std::memcpy(&ring_[at * kchannels], src + done * kchannels, sizeof(float) * kchannels * run);
    done += run;
  }
  write_.store(w + n, std::memory_order_release);
  d.stagingpos += n;
  if (d.stagedframes() == 0) d.clearstaging();
  return true;
}

void stream::run() {
  decoder& d = *dec_;
  notify(MF_MEDIA_ENGINE_EVENT_LOADEDMETADATA);
  notify(MF_MEDIA_ENGINE_EVENT_CANPLAY);
  uint64_t handled = 0;
  uint64_t pendingdone = 0;  // a seek carried out whose first audio is being queued
  bool reportedend = false;
  for (;;) {
    {
      std::lock_guard<std::mutex> g(lock_);
      if (quit_) return;
    }
    uint64_t g = seekgen_.load(std::memory_order_acquire);
    if (g != handled) {
      handled = g;
      if (const int ms = g_seekdelayms.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      double t = seektarget_.load();
      eof_.store(false, std::memory_order_release);
      d.seekto(t);
      // Everything queued so far is stale; new audio starts at the current write point.
      flushat_.store(write_.load(std::memory_order_relaxed), std::memory_order_relaxed);
      flushbase_.store((uint64_t)std::llround(t * outrate_), std::memory_order_relaxed);
      flushseq_.fetch_add(1, std::memory_order_release);
      pendingdone = g;
      reportedend = false;
    }
    bool moved = pushstaging();
    bool atend = d.done && d.stagedframes() == 0;
    if (pendingdone && (atend || write_.load() - flushat_.load() > 0)) {
      if (atend) eof_.store(true, std::memory_order_release);
      donegen_.store(pendingdone, std::memory_order_release);
      pendingdone = 0;
      notify(MF_MEDIA_ENGINE_EVENT_SEEKED);
    }
    if (atend && !eof_.load(std::memory_order_relaxed)) {
      eof_.store(true, std::memory_order_release);
      if (d.failed) notify(MF_MEDIA_ENGINE_EVENT_ERROR);
    }
    if (atend && !reportedend && ended()) {
      reportedend = true;
      notify(MF_MEDIA_ENGINE_EVENT_ENDED);
    }
    if (d.stagedframes() == 0 && !d.done) {
      // What needs only a conversion to float goes straight into the ring's free space.
      decoder::ringspace space{ring_.data(), capacity_, write_.load(std::memory_order_relaxed), 0};
      space.room = ringroom(space.at);
      d.direct = &space;
      d.decodesome();
      d.direct = nullptr;
      if (space.at != write_.load(std::memory_order_relaxed)) write_.store(space.at, std::memory_order_release);
      continue;
    }
    if (!moved) {
      // The ring is full, or the end is queued. The mixer wakes the decoder when the ring falls
      // below the refill mark or the stream has played to its end; a seek or the stream's end wakes
      // it too. The time-out only backs that up: it comes before the ring, drained at the output
      // rate, could hold less than a fifth of its length (with the end queued there is nothing to
      // top up: a second).
      const uint64_t level = write_.load(std::memory_order_relaxed) -
                             std::max(read_.load(std::memory_order_acquire), flushat_.load(std::memory_order_relaxed));
      const uint64_t spare = level > capacity_ / 5 ? level - capacity_ / 5 : 0;
      const auto backup = std::chrono::milliseconds(
          atend ? 1000 : std::max<int64_t>(10, (int64_t)(spare * 1000 / std::max(outrate_, 1))));
      std::unique_lock<std::mutex> lk(lock_);
      wake_.wait_for(lk, backup, [&] {
        return quit_ || seekgen_.load(std::memory_order_acquire) != handled ||
               hungry_.exchange(false, std::memory_order_acq_rel);
      });
    }
  }
}

void testsetscanbudget(int ms) { g_scanbudgetms.store(std::max(ms, 0)); }
void testsetseekdelay(int ms) { g_seekdelayms.store(std::max(ms, 0)); }

int64_t stream::decodeall(int64_t maxframes, double seekto) {
  if (thread_.joinable()) return -1;
  decoder& d = *dec_;
  if (seekto >= 0) d.seekto(std::min(seekto, duration_));
  int64_t frames = 0;
  while (frames < maxframes) {
    frames += (int64_t)d.stagedframes();
    d.clearstaging();
    if (!d.decodesome() && d.stagedframes() == 0) break;
  }
  return d.failed ? -1 : frames;
}

}  // namespace audio
