// JPEG glue: source and destination managers over byte strings, the error manager, encoding and
// decoding in blue-green-red order, the reader, the writer and its quality search.
//
// The codec is C: its error routine must not return, and C++ exceptions must not pass through its
// frames. Every codec call therefore runs inside a "core" routine that holds only plain data, sets
// the jump point and answers false when the error routine jumps back. Callbacks the codec makes into
// the glue catch their own exceptions and turn them into codec errors.
#include "wendjpg/jpg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/saveoptions.h"
#include "wendroot/mem.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"

namespace {

// Size of both working buffers: the paged source reads this many bytes at a time and the
// destination passes on this many. The vectors in jpg__encode and jpg__decodeex are sized with it,
// so code that fills or empties a buffer must use the same constant.
constexpr size_t chunk = 65536;

// ---- Error manager ------------------------------------------------------------------------------
struct terrmgr {
  // Must stay the first member: the codec knows only the address of pub, and errorexit casts that
  // address back to terrmgr to reach the jump point.
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Jumps to the setjmp of the core routine now running, which destroys the codec object and answers
// false. No destructors run for the frames in between, which is why vectors and strings belong to
// the callers of the cores.
[[noreturn]] void errorexit(j_common_ptr cinfo) {
  terrmgr* e = reinterpret_cast<terrmgr*>(cinfo->err);
  std::longjmp(e->jump, 1);
}
// Warnings (damaged but decodable data) are counted by the codec's record, never printed.
void emitmessage(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}
void outputmessage(j_common_ptr) {}
void formatmessage(j_common_ptr, char* buffer) {
  if (buffer) buffer[0] = 0;
}
// The codec calls this as it begins a new image, so the warning count and message code refer to
// the current one only.
void reseterror(j_common_ptr cinfo) {
  cinfo->err->msg_code = 0;
  cinfo->err->num_warnings = 0;
}

void seterrmgr(terrmgr& e) {
  // The library fills in its defaults first and the overrides follow. In the other order the
  // default error_exit, which ends the process, would be put back.
  jpeg_std_error(&e.pub);
  e.pub.error_exit = errorexit;
  e.pub.emit_message = emitmessage;
  e.pub.output_message = outputmessage;
  e.pub.format_message = formatmessage;
  e.pub.reset_error_mgr = reseterror;
}

// Caps the scans of a progressive file.
void progress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
    // The codec calls the monitor between units of work, so a file with a huge number of scans is
    // stopped part way. The code raised here is not one that codecfailure counts as a memory
    // failure, so the caller reports "Data corrupt".
    if (d->input_scan_number > jpg__maxscans) ERREXIT(cinfo, JERR_NOT_COMPILED);
  }
}

// ---- Source: the byte string read in place (plain) or in chunks (paged) ---------------------------
struct tsource {
  // First member for the same reason as in terrmgr: the callbacks cast cinfo->src back to tsource.
  jpeg_source_mgr pub;
  tstrbase* str;
  uint8_t* buf;  // chunk buffer for paged strings
  bool inplace;
  bool done;
};

// The two bytes handed out once the data has ended. They are constant and reused, so each further
// request for input gets the same complete end marker.
const JOCTET fakeeoi[2] = {0xFF, JPEG_EOI};

void srcinit(j_decompress_ptr) {}

// Called when the codec has used up its input. An in-place string was handed over whole by
// jpg__decodeex, so for it a call means the data has ended; a paged string gets its next chunk.
// TRUE is returned in both cases, because FALSE would tell the codec to suspend and wait for more.
boolean srcfill(j_decompress_ptr cinfo) {
  tsource* s = reinterpret_cast<tsource*>(cinfo->src);
  size_t got = 0;
  if (!s->inplace && !s->done) {
    bool failed = false;
    try {
      tstrbase* str = s->str;
      // The read continues from the string's own pos, which jpg__srcread moves on. It answers 0
      // for a failed read as well as at the end, so both lead to the fake end marker below.
      got = static_cast<size_t>(jpg__srcread(s->buf, 1, chunk, str));
    } catch (...) {
      failed = true;
    }
    // Raised after the catch block has closed, since the error routine jumps and must not leave an
    // exception handler half finished.
    if (failed) ERREXIT(cinfo, JERR_FILE_READ);
  }
  if (got == 0) {
    // Out of data: a fake end marker lets the codec finish what it has (a warning is counted).
    s->done = true;
    WARNMS(cinfo, JWRN_JPEG_EOF);
    s->pub.next_input_byte = fakeeoi;
    s->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  s->pub.next_input_byte = s->buf;
  s->pub.bytes_in_buffer = got;
  return TRUE;
}

void srcskip(j_decompress_ptr cinfo, long count) {
  tsource* s = reinterpret_cast<tsource*>(cinfo->src);
  if (count <= 0) return;
  size_t n = static_cast<size_t>(count);
  // Skips across chunk borders. With 100 bytes left and a count of 250, the loop takes 100,
  // refills, and the last 150 come off the new chunk. If the data ends on the way the rest of the
  // count is dropped, so the end marker is still there for the codec to read.
  while (n > s->pub.bytes_in_buffer) {
    n -= s->pub.bytes_in_buffer;
    srcfill(cinfo);
    if (s->done) return;
  }
  s->pub.next_input_byte += n;
  s->pub.bytes_in_buffer -= n;
}

void srcterm(j_decompress_ptr) {}

// ---- Destination: chunks appended to the byte string; it grows or the codec fails ---------------
struct tdest {
  // First member, so that the callbacks can cast cinfo->dest back to tdest.
  jpeg_destination_mgr pub;
  tstrbase* str;
  uint8_t* buf;
};

// Appends the first n bytes of the chunk buffer to the output string. Anything short of a full
// append, or an exception, becomes false, and the caller raises the codec error once no handler is
// active.
bool flushchunk(tdest* d, size_t n) {
  if (n == 0) return true;
  bool ok = false;
  try {
    tstrbase* str = d->str;
    ok = jpg__dstwrite(d->buf, 1, static_cast<int64_t>(n), str) == static_cast<int64_t>(n);
  } catch (...) {
    ok = false;
  }
  return ok;
}

void dstinit(j_compress_ptr cinfo) {
  tdest* d = reinterpret_cast<tdest*>(cinfo->dest);
  d->pub.next_output_byte = d->buf;
  d->pub.free_in_buffer = chunk;
}

boolean dstempty(j_compress_ptr cinfo) {
  tdest* d = reinterpret_cast<tdest*>(cinfo->dest);
  // The codec calls this when the buffer is full, so the whole chunk is written without looking at
  // free_in_buffer.
  if (!flushchunk(d, chunk)) ERREXIT(cinfo, JERR_FILE_WRITE);
  d->pub.next_output_byte = d->buf;
  d->pub.free_in_buffer = chunk;
  return TRUE;
}

void dstterm(j_compress_ptr cinfo) {
  tdest* d = reinterpret_cast<tdest*>(cinfo->dest);
  // Writes the part of the last chunk that is in use: with 65,000 of the 65,536 bytes still free,
  // 536 are appended.
  if (!flushchunk(d, chunk - d->pub.free_in_buffer)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// ---- Cores: plain data only between the jump point and the codec calls ----------------------------
enum tfail { fail_none, fail_codec, fail_unsupported, fail_memory };

// The codec ran out of its memory budget (or would need more than it may use).
tfail codecfailure(const terrmgr& e) {
  // The codec's error macros store msg_code before they call the error routine, so it can still be
  // read after the jump.
  const int c = e.pub.msg_code;
  return c == JERR_OUT_OF_MEMORY || c == JERR_NO_BACKING_STORE || c == JERR_TFILE_CREATE ? fail_memory : fail_codec;
}

// Everything encodecore needs lives here, in the caller's frame. Progress such as written keeps
// its value across a longjmp, while a local changed after setjmp would be indeterminate.
struct tencodejob {
  jpeg_compress_struct cinfo;
  terrmgr err;
  tdest dest;
  tobjectex* image;
  int32_t bits, width, height, quality;
  uint8_t* scan;  // one 24-bit row, for 8-bit images
  int32_t written;
};

bool encodecore(tencodejob* j) {
  j->cinfo.err = &j->err.pub;
  seterrmgr(j->err);
  // Must come before the first codec call, since creating the object can already fail. The jump
  // returns here with a nonzero value and the object is destroyed.
  if (setjmp(j->err.jump)) {
    jpeg_destroy_compress(&j->cinfo);
    return false;
  }
  jpeg_create_compress(&j->cinfo);
  j->dest.pub.init_destination = dstinit;
  j->dest.pub.empty_output_buffer = dstempty;
  j->dest.pub.term_destination = dstterm;
  // Set after jpeg_create_compress, which clears the structure apart from the error manager and
  // client data.
  j->cinfo.dest = &j->dest.pub;
  j->cinfo.image_width = static_cast<JDIMENSION>(j->width);
  j->cinfo.image_height = static_cast<JDIMENSION>(j->height);
  if (j->bits == 32) {
    // Four bytes a pixel with the fourth ignored: the file holds no alpha. The component count and
    // colour space must be set before jpeg_set_defaults, which derives the file's colour space
    // from them.
    j->cinfo.input_components = 4;
    j->cinfo.in_color_space = JCS_EXT_BGRX;
  } else {
    j->cinfo.input_components = 3;
    j->cinfo.in_color_space = JCS_EXT_BGR;
  }
  jpeg_set_defaults(&j->cinfo);
  jpeg_set_quality(&j->cinfo, j->quality, TRUE);
  jpeg_start_compress(&j->cinfo, TRUE);
  bool complete = true;
  while (j->cinfo.next_scanline < j->cinfo.image_height) {
    const int32_t y = static_cast<int32_t>(j->cinfo.next_scanline);
    JSAMPROW row = nullptr;
    if (j->bits == 8) {
      uint8_t* r8 = nullptr;
      if (!img__row8(j->image, y, r8) || !r8) {
        complete = false;
        break;
      }
      uint8_t* s = j->scan;
      // An 8-bit value is written to all three channels, so such images go through the same path
      // as 24-bit ones: 90 becomes 90, 90, 90.
      for (int32_t x = 0; x < j->width; ++x, s += 3) s[0] = s[1] = s[2] = r8[x];
      row = j->scan;
    } else if (j->bits == 24) {
      tcolor24* r24 = nullptr;
      if (!img__row24(j->image, y, r24) || !r24) {
        complete = false;
        break;
      }
      row = reinterpret_cast<JSAMPROW>(r24);
    } else {
      tcolor32* r32 = nullptr;
      if (!img__row32(j->image, y, r32) || !r32) {
        complete = false;
        break;
      }
      row = reinterpret_cast<JSAMPROW>(r32);
    }
    if (jpeg_write_scanlines(&j->cinfo, &row, 1) != 1) {
      complete = false;
      break;
    }
    ++j->written;
  }
  // Finishing is only allowed once every scanline has been written; the codec raises an error
  // otherwise. An incomplete image is therefore just destroyed, and jpg__encode empties the
  // output.
  if (complete) jpeg_finish_compress(&j->cinfo);
  jpeg_destroy_compress(&j->cinfo);
  return complete;
}

// One job is shared by decodeheader, decodestart and decoderows, called in that order. Each
// destroys the codec object itself when it answers false; if the caller gives up between two of
// them, it must destroy the object.
struct tdecodejob {
  jpeg_decompress_struct cinfo;
  jpeg_progress_mgr prog;
  terrmgr err;
  tsource src;
  tobjectex* image;
  int32_t bits;
  uint8_t* scan;  // one 24-bit row for 8-bit images (sized once the width is known)
  size_t scansize;
  tfail fail;
  int32_t width, height;  // of the file, once the header is read
};

// Reads the header only; the caller checks the size before the codec starts.
bool decodeheader(tdecodejob* j) {
  j->cinfo.err = &j->err.pub;
  seterrmgr(j->err);
  if (setjmp(j->err.jump)) {
    jpeg_destroy_decompress(&j->cinfo);
    j->fail = codecfailure(j->err);
    return false;
  }
  jpeg_create_decompress(&j->cinfo);
  // The budget can be set only now, because the memory manager is made by jpeg_create_decompress.
  // The progress and source pointers also follow that call, as it clears the structure.
  j->cinfo.mem->max_memory_to_use = static_cast<long>(jpg__maxmemory);
  j->prog.progress_monitor = progress;
  j->cinfo.progress = &j->prog;
  j->src.pub.init_source = srcinit;
  j->src.pub.fill_input_buffer = srcfill;
  j->src.pub.skip_input_data = srcskip;
  j->src.pub.resync_to_restart = jpeg_resync_to_restart;
  j->src.pub.term_source = srcterm;
  j->cinfo.src = &j->src.pub;
  jpeg_read_header(&j->cinfo, TRUE);
  // The codec's sizes are unsigned, so they are capped at the largest int32 value to keep the
  // conversion from giving a negative number.
  j->width = static_cast<int32_t>(std::min<JDIMENSION>(j->cinfo.image_width, 0x7FFFFFFF));
  j->height = static_cast<int32_t>(std::min<JDIMENSION>(j->cinfo.image_height, 0x7FFFFFFF));
  const J_COLOR_SPACE cs = j->cinfo.jpeg_color_space;
  // Other colour spaces, such as four-channel CMYK, are refused here, before any image memory is
  // involved.
  if (cs != JCS_GRAYSCALE && cs != JCS_YCbCr && cs != JCS_RGB) {
    j->fail = fail_unsupported;
    jpeg_destroy_decompress(&j->cinfo);
    return false;
  }
  return true;
}

// The header is read: applies the settings and starts the codec (its buffers are made here, within
// its memory budget), before the caller sizes the image.
bool decodestart(tdecodejob* j) {
  // The jump point is set again in each stage: the one made by decodeheader became invalid when
  // that routine returned, and jumping to it would be undefined.
  if (setjmp(j->err.jump)) {
    jpeg_destroy_decompress(&j->cinfo);
    j->fail = codecfailure(j->err);
    return false;
  }
  j->cinfo.scale_num = 1;
  j->cinfo.scale_denom = 1;
  j->cinfo.do_block_smoothing = TRUE;
  j->cinfo.do_fancy_upsampling = TRUE;
  j->cinfo.quantize_colors = FALSE;
  j->cinfo.dct_method = JDCT_ISLOW;
  j->cinfo.out_color_space = j->bits == 32 ? JCS_EXT_BGRA : JCS_EXT_BGR;
  // For a file with several scans the codec reads all of them inside this call, so this is where
  // the scan limit in progress mainly takes effect.
  jpeg_start_decompress(&j->cinfo);
  const int want = j->bits == 32 ? 4 : 3;
  // Rows are decoded straight into the image's memory, so the output must have exactly the
  // expected bytes per pixel and the size from the header. A mismatch would write past the end of
  // a row.
  if (j->cinfo.output_components != want || static_cast<int32_t>(j->cinfo.output_width) != j->width ||
      static_cast<int32_t>(j->cinfo.output_height) != j->height) {
    j->fail = fail_unsupported;
    jpeg_destroy_decompress(&j->cinfo);
    return false;
  }
  return true;
}

// Started, and the image has the file's size: decodes every scanline into it.
bool decoderows(tdecodejob* j) {
  if (setjmp(j->err.jump)) {
    jpeg_destroy_decompress(&j->cinfo);
    j->fail = codecfailure(j->err);
    return false;
  }
  while (j->cinfo.output_scanline < j->cinfo.output_height) {
    const int32_t y = static_cast<int32_t>(j->cinfo.output_scanline);
    JSAMPROW row = j->scan;  // rows the image cannot give are read into the scratch row and dropped
    uint8_t* r8 = nullptr;
    if (j->bits == 24) {
      tcolor24* r24 = nullptr;
      if (img__row24(j->image, y, r24) && r24) row = reinterpret_cast<JSAMPROW>(r24);
    } else if (j->bits == 32) {
      tcolor32* r32 = nullptr;
      if (img__row32(j->image, y, r32) && r32) row = reinterpret_cast<JSAMPROW>(r32);
    } else if (!img__row8(j->image, y, r8)) {
      r8 = nullptr;
    }
    if (jpeg_read_scanlines(&j->cinfo, &row, 1) != 1) break;
    if (j->bits == 8 && r8) {
      const uint8_t* s = j->scan;
      // Colour is reduced to 8 bits by taking the brightest channel: 10, 200, 30 gives 200. For a
      // grey file the three are equal and the value is unchanged.
      for (int32_t x = 0; x < j->width; ++x, s += 3) r8[x] = std::max(s[0], std::max(s[1], s[2]));
    }
  }
  // A file whose data ended early still gives its rows (the rest is the codec's grey): the source
  // keeps answering with an end marker, so finishing is safe.
  if (j->cinfo.output_scanline >= j->cinfo.output_height) jpeg_finish_decompress(&j->cinfo);
  jpeg_destroy_decompress(&j->cinfo);
  return true;
}

const char* failtext(tfail f) {
  return f == fail_unsupported ? "Unsupported format" : (f == fail_memory ? "Out of memory" : "Data corrupt");
}

int32_t clampq(int32_t q) { return std::clamp(q, 1, 100); }

// Encodes into a byte string; a failure leaves it empty.
bool encodeinto(tstr8*& out, tobjectex* image, int32_t q) {
  bool ok = jpg__encode(out, image, q);
  if (!ok && out) out->clear();
  return ok;
}

}  // namespace

// ---- Unit -----------------------------------------------------------------------------------------

void jpg__start() {
  try {
    img__setreader("JPG", jpg__read);
    img__setwriter("jpg", jpg__write);
  } catch (...) {
  }
}

void jpg__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  try {
    // The key is matched without case, so "WendJpg.Name" gives "Jpeg". A key with another prefix
    // or an unknown ending leaves the value empty.
    const std::string k = txt__lower(key);
    const std::string prefix = "wendjpg.";
    if (k.compare(0, prefix.size(), prefix) != 0) return;
    const std::string rest = k.substr(prefix.size());
    if (rest == "ver") value = "4.00.254";
    else if (rest == "date") value = "03dec2025";
    else if (rest == "name") value = "Jpeg";
  } catch (...) {
    value.clear();
  }
}

bool jpg__enabled() { return true; }

// ---- Codec services -------------------------------------------------------------------------------

void* jpg__alloc(int64_t size) {
  try {
    return size > 0 ? mem__heapnew(size) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

void jpg__free(void*& block) {
  try {
    if (block) mem__heapfree(block);
  } catch (...) {
  }
  // The caller's pointer is cleared even if the release throws, so it cannot be released a second
  // time through the same variable.
  block = nullptr;
}

void jpg__fill(void* block, uint8_t value, int64_t count) {
  if (block && count > 0) std::memset(block, value, static_cast<size_t>(count));
}

void jpg__move(void* dest, const void* source, int64_t count) {
  if (dest && source && count > 0) std::memmove(dest, source, static_cast<size_t>(count));
}

// Reads from the string's pos and moves it on. The result counts bytes, not items of the given
// size: with 10 bytes left, size 4 and count 5 ask for 20 and give 10. Dividing INT64_MAX by count
// tests for overflow before the multiplication is done.
int64_t jpg__srcread(void* buffer, int64_t size, int64_t count, tstrvar source) {
  try {
    tstrbase* s = source.str();
    if (!s || !buffer || size <= 0 || count <= 0 || size > INT64_MAX / count) return 0;
    const int64_t want = size * count;
    const int64_t len = s->len64();
    // A negative position is treated as the start; one past the end gives 0 bytes.
    if (s->pos < 0) s->pos = 0;
    const int64_t n = std::min(want, std::max<int64_t>(0, len - s->pos));
    if (n <= 0) return 0;
    if (tstr8* s8 = source.s8()) std::memcpy(buffer, s8->pbytes() + s->pos, static_cast<size_t>(n));
    else if (!s->getmem(buffer, n, s->pos, n)) return 0;
    s->pos += n;
    return n;
  } catch (...) {
    return 0;
  }
}

int64_t jpg__dstwrite(const void* buffer, int64_t size, int64_t count, tstrvar dest) {
  try {
    tstrbase* s = dest.str();
    if (!s || !buffer || size <= 0 || count <= 0 || size > INT64_MAX / count) return 0;
    const int64_t n = size * count;
    const int64_t before = s->len64();
    // Compared by subtraction so that the sum cannot overflow. The length is checked again after
    // the append, so a string that grew by a different amount counts as a failure.
    if (n > str__maxlen - before) return 0;
    if (!s->addbuf(buffer, n) || s->len64() != before + n) return 0;
    return n;
  } catch (...) {
    return 0;
  }
}

int32_t jpg__dstflush() { return 0; }

// Truncates toward zero, so -2.7 gives -2. A NaN gives 0 and values outside the int64 range stop
// at its ends, because converting them directly would be undefined.
int64_t jpg__trunc(long double value) {
  const double d = static_cast<double>(value);
  if (!(d == d)) return 0;
  // The limit is 2 to the power 63, one above INT64_MAX, which a double cannot hold exactly; hence
  // "greater or equal".
  if (d >= 9.2233720368547758e18) return INT64_MAX;
  if (d <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// ---- Encoding and decoding ------------------------------------------------------------------------

bool jpg__encode(tstrvar buffer, tobjectex* image, int32_t quality) {
  try {
    tstrbase* out = buffer.str();
    if (!out) return false;
    int32_t bits = 0, width = 0, height = 0;
    if (!img__getinfo(image, bits, width, height) || (bits != 8 && bits != 24 && bits != 32) || width < 1 ||
        height < 1 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
      return false;
    // Cleared only after the image has passed the checks: an unsuitable image leaves the buffer's
    // content alone, while any later failure leaves it empty.
    out->clear();
    std::vector<uint8_t> scan(bits == 8 ? static_cast<size_t>(width) * 3 : 0);
    std::vector<uint8_t> chunkbuf(chunk);
    tencodejob job;
    // Zeroing gives the codec structures and callback tables a defined start and sets written to
    // 0.
    std::memset(static_cast<void*>(&job), 0, sizeof(job));
    job.dest.str = out;
    job.dest.buf = chunkbuf.data();
    job.image = image;
    job.bits = bits;
    job.width = width;
    job.height = height;
    job.quality = clampq(quality);
    job.scan = scan.data();
    // Both tests are needed for success: the codec finished, and one row was counted for each row
    // of the image.
    const bool ok = encodecore(&job) && job.written == height;
    if (!ok) out->clear();
    return ok;
  } catch (...) {
    if (tstrbase* out = buffer.str()) out->clear();
    return false;
  }
}

// Decodes into an existing image, keeping its bit depth and changing its size to the file's. The
// order is header, size check, codec start, resize, rows, so a file that is refused early leaves
// the image as it was.
bool jpg__decodeex(tstrvar buffer, tobjectex* image, std::string* errortext) {
  auto say = [&](const char* text) {
    if (errortext) *errortext = text;
  };
  try {
    tstrbase* in = buffer.str();
    int32_t bits = 0, width = 0, height = 0;
    if (!in || in->len64() <= 0 || !img__getinfo(image, bits, width, height) ||
        (bits != 8 && bits != 24 && bits != 32)) {
      say("Task failed");
      return false;
    }
    // Paged strings are read through pos, so decoding starts at the first byte wherever the last
    // reader stopped.
    in->pos = 0;
    std::vector<uint8_t> chunkbuf;
    tdecodejob job;
    std::memset(static_cast<void*>(&job), 0, sizeof(job));
    job.src.str = in;
    if (tstr8* s8 = buffer.s8()) {
      // A plain string is read in place: the codec sees the whole content at once.
      job.src.inplace = true;
      job.src.pub.next_input_byte = s8->pbytes();
      job.src.pub.bytes_in_buffer = static_cast<size_t>(s8->len64());
    } else {
      chunkbuf.resize(chunk);
      job.src.buf = chunkbuf.data();
    }
    job.image = image;
    job.bits = bits;
    if (!decodeheader(&job)) {
      say(failtext(job.fail));
      return false;
    }
    // The size comes from the header alone, so an oversized file is turned away before row buffers
    // or image memory are allocated for it.
    if (!img__sizeallowed(job.width, job.height, bits) || job.width < 1 || job.height < 1) {
      jpeg_destroy_decompress(&job.cinfo);
      say("Out of memory");
      return false;
    }
    // Four bytes a pixel is enough for either output layout, including 32-bit rows that the image
    // cannot supply and that are decoded here to be dropped.
    std::vector<uint8_t> scan(static_cast<size_t>(job.width) * 4);
    job.scan = scan.data();
    job.scansize = scan.size();
    if (!decodestart(&job)) {
      say(failtext(job.fail));
      return false;
    }
    if (!img__setsize(image, job.width, job.height) || img__width(image) != job.width ||
        img__height(image) != job.height) {
      jpeg_destroy_decompress(&job.cinfo);
      say("Out of memory");
      return false;
    }
    // By now the image has its new size, so a failure here leaves it resized, with the rows
    // decoded before the error.
    if (!decoderows(&job)) {
      say(failtext(job.fail));
      return false;
    }
    return true;
  } catch (...) {
    say("Task failed");
    return false;
  }
}

bool jpg__decode(tstrvar buffer, tobjectex* image) { return jpg__decodeex(buffer, image, nullptr); }

// ---- Image-format routines ------------------------------------------------------------------------

bool jpg__read(tobjectex* image, tstrvar data, const std::string&, std::string& errortext) {
  try {
    std::string why = "Task failed";
    if (!jpg__decodeex(data, image, &why)) {
      errortext = why;
      return false;
    }
    if (img__hasaniminfo(image)) {
      // A JPEG holds one picture, so it is described as a single cell covering the whole image.
      // bpp is set to 24 whatever the depth of the target image.
      tanimationinformation& ai = img__animinfo(image);
      ai.count = 1;
      ai.cell = 0;
      ai.cellwidth = static_cast<uint32_t>(img__width(image));
      ai.cellheight = static_cast<uint32_t>(img__height(image));
      ai.delay = 0;
      ai.transparent = 0;
      ai.bpp = 24;
    }
    return true;
  } catch (...) {
    errortext = "Task failed";
    return false;
  }
}

bool jpg__similarity(tobjectex* image, tobjectex* other, int64_t& matching, int64_t& total, int32_t& percent) {
  matching = 0;
  total = 0;
  percent = 0;
  try {
    int32_t b1 = 0, w1 = 0, h1 = 0, b2 = 0, w2 = 0, h2 = 0;
    if (!img__getinfo(image, b1, w1, h1) || !img__getinfo(other, b2, w2, h2)) return false;
    // Only images of equal depth and size can be compared; jpg__write meets this by creating its
    // comparison image with the source's own values.
    if (b1 != b2 || w1 != w2 || h1 != h2 || (b1 != 8 && b1 != 24 && b1 != 32)) return false;
    const int32_t step = b1 / 8;
    const int32_t channels = b1 == 8 ? 1 : 3;
    for (int32_t y = 0; y < h1; ++y) {
      uint8_t* r1 = nullptr;
      uint8_t* r2 = nullptr;
      // img__row8 serves as a byte view of the row at every depth, and step moves from pixel to
      // pixel: 1, 3 or 4 bytes. At 32 bits the fourth byte is not compared.
      if (!img__row8(image, y, r1) || !img__row8(other, y, r2) || !r1 || !r2) return false;
      for (int32_t x = 0; x < w1; ++x) {
        const uint8_t* p = r1 + int64_t(x) * step;
        const uint8_t* q = r2 + int64_t(x) * step;
        bool same = true;
        for (int32_t c = 0; c < channels; ++c) {
          // A difference of 1 in a channel still matches: 10, 20, 30 equals 11, 19, 30, but 12,
          // 20, 30 is a mismatch.
          if (std::abs(int32_t(p[c]) - int32_t(q[c])) > 1) {
            same = false;
            break;
          }
        }
        if (same) ++matching;
      }
    }
    total = int64_t(w1) * h1;
    // matching x 100 / total, halves to even.
    const int64_t den = std::max<int64_t>(total, 1);
    const int64_t num = matching * 100;
    int64_t p = num / den;
    const int64_t r2x = (num % den) * 2;
    // With 1 match in 8, 100 / 8 is 12 remainder 4, an exact half, and 12 is even so it stays.
    // With 3 in 8, 37 remainder 4 goes up to 38.
    if (r2x > den || (r2x == den && (p & 1))) ++p;
    percent = static_cast<int32_t>(std::clamp<int64_t>(p, 0, 100));
    return true;
  } catch (...) {
    matching = total = 0;
    percent = 0;
    return false;
  }
}

// Encodes the image into data and picks the quality from the options. An explicit number is used
// as the starting point; otherwise the lowest step that still looks close enough to the source is
// searched for. On return, options carries the quality used and the byte count, both 0 after a
// failure.
bool jpg__write(tobjectex* image, tstrvar data, std::string& options, std::string& errortext) {
  errortext = "Task failed";
  tstr8* cur = nullptr;
  tstr8* kept = nullptr;
  tbasicimage* cmp = nullptr;
  int32_t resultq = 0;
  bool ok = false;
  try {
    if (!jpg__enabled()) {
      data.freeandnil();
      errortext = "Feature disabled";
      return false;
    }
    tstrbase* out = data.str();
    int32_t bits = 0, width = 0, height = 0;
    if (out && img__getinfo(image, bits, width, height) && (bits == 8 || bits == 24 || bits == 32)) {
      out->clear();
      // A limit of 0 means no limit, and negative values count as 0.
      const int64_t limit = std::max<int64_t>(0, img__optint64value(options, "limitsize64:bytes", 0, 0));
      cur = str__new();
      kept = str__new();
      tstr8* result = nullptr;
      if (cur && kept && img__opthas(options, "quality:0-100")) {
        int32_t q = clampq(img__optintvalue(options, "quality:0-100", 0, 50));
        for (;;) {
          const bool enc = encodeinto(cur, image, q);
          // Steps down by 5 until the result fits. Starting at 50 with a limit of 20,000, sizes of
          // 26,000, 23,000 and 19,500 end the search at 40. Quality 1 is accepted whatever its
          // size, as nothing smaller can be tried.
          if (enc && (q <= 1 || limit <= 0 || cur->len64() <= limit)) {
            result = cur;
            resultq = q;
            break;
          }
          if (q <= 1) break;
          q = std::max(q - 5, 1);
        }
      } else if (cur && kept) {
        // The percentage of matching pixels an encoding must reach. The first preset in the table
        // that is present wins, and 65 applies when there is none.
        int32_t target = 65;
        static const struct {
          const char* name;
          int32_t value;
        } presets[] = {{"quality:best", 95}, {"quality:high", 80}, {"quality:good", 65}, {"quality:fair", 30},
                       {"quality:low", 10}};
        for (const auto& p : presets) {
          if (img__opthas(options, p.name)) {
            target = p.value;
            break;
          }
        }
        cmp = img__new(bits, width, height);
        int32_t keptq = 0;
        int32_t q = 100;
        // Tries 100, 95, 90 and so on down to 5, then 1. With a target of 80 and matches of 99,
        // 92, 85 and 76 percent, the fourth try fails and the one at 90 is written.
        for (;;) {
          const bool enc = encodeinto(cur, image, q);
          if (enc && !(q > 1 && limit > 0 && cur->len64() > limit)) {
            int64_t matching = 0, total = 0;
            int32_t percent = 0;
            std::string why;
            // If the encoding cannot be decoded or compared, there is no measure to search by, so
            // the present encoding is taken as it is.
            if (!cmp || !jpg__decodeex(cur, cmp, &why) || !jpg__similarity(image, cmp, matching, total, percent)) {
              result = cur;
              resultq = q;
              break;
            }
            if (percent >= target) {
              // Swapping keeps the good encoding without copying it; the next round overwrites the
              // older buffer. Both pointers stay valid, so both are freed at the end.
              std::swap(cur, kept);
              keptq = q;
              if (q <= 1) break;
            } else {
              // An earlier quality that met the target is preferred to this one. If there is none,
              // this is the highest quality that fitted the limit, and it is used although it
              // misses the target.
              if (keptq > 0) break;
              result = cur;
              resultq = q;
              break;
            }
          }
          if (q <= 1) break;
          q = std::max(q - 5, 1);
        }
        if (!result && keptq > 0) {
          result = kept;
          resultq = keptq;
        }
      }
      if (result && result->len64() > 0) {
        // result only points at cur or kept, so its bytes must be copied to the output before the
        // cleanup below.
        ok = out->addbuf(result->pbytes(), result->len64()) && out->len64() == result->len64();
        if (!ok) out->clear();
      }
    }
  } catch (...) {
    ok = false;
  }
  // Cleanup has its own try block, so it also runs after an exception in the search, and an
  // exception here cannot escape to the caller.
  try {
    if (cur) str__free(cur);
    if (kept) str__free(kept);
    if (cmp) obj__freeandnil(cmp);
    if (!ok) {
      resultq = 0;
      if (tstrbase* out = data.str()) out->clear();
    }
    const int64_t bytes = ok ? str__len64(data) : 0;
    std::string next;
    img__optsetint(options, "info.quality", {resultq}, next);
    std::string next2;
    img__optsetint(next, "info.bytes.image", {bytes}, next2);
    options = next2;
  } catch (...) {
    ok = false;
  }
  return ok;
}
