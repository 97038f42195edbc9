/*
 * Picks a demuxer from a file's first bytes, opens the file through the bounded input, and answers
 * questions about the opened context: its length, its usable streams and its tags. SuggestedFormat
 * feeds OpenLocalMedia, and the context that yields is what the other public functions examine.
 * LengthOf starts from StatedDuration, prefers an MP3's own frame count where there is one, and
 * checks the outcome against the file size. The byte readers open the path again through a stream
 * of their own, so the demuxer's read position is not disturbed.
 */
#include "platform/media/media_file.h"

#include "platform/media/media_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quimbo::media {

namespace {

// No codec we play codes a second of sound in fewer bits: a file stating more seconds than its
// bits at this rate could hold states nonsense.
constexpr double kMinBitsPerSecond = 256;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Bytes of an ID3v2 tag at the start of `head` (10 bytes), footer included; 0 when none.
long Id3Size(const unsigned char* head) {
  if (std::memcmp(head, "ID3", 3) != 0) return 0;
  // Four bytes of 7 bits each: 00 00 02 01 gives 2 * 128 + 1 = 257, plus 10 for the header makes
  // 267. The stated part stays below 2^28, so the shifts cannot overflow.
  long size = 10 + ((head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f));
  if (head[5] & 0x10) size += 10;
  return size;
}

bool IsMpegAudioSync(const unsigned char* b) {
  // 11 sync bits, a known version, layer I-III, a bit-rate index that is neither free nor bad.
  return b[0] == 0xff && (b[1] & 0xe0) == 0xe0 && ((b[1] >> 3) & 3) != 1 && ((b[1] >> 1) & 3) != 0 &&
         (b[2] >> 4) != 0 && (b[2] >> 4) != 15 && ((b[2] >> 2) & 3) != 3;
}

// The version and CRC bits are ignored, so ff f1 and ff f9 both pass. The layer bits must be 0,
// which IsMpegAudioSync rejects: no header matches both.
bool IsAdtsSync(const unsigned char* b) { return b[0] == 0xff && (b[1] & 0xf6) == 0xf0; }

}  // namespace

const char* SuggestedFormat(const std::string& path) {
  FilePtr f(OpenRegularStream(path));
  if (!f) return nullptr;
  unsigned char b[12] = {};
  if (std::fread(b, 1, sizeof b, f.get()) != sizeof b) return nullptr;
  if (std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) return "wav";
  if (std::memcmp(b, "RF64", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) return "wav";
  if (std::memcmp(b, "fLaC", 4) == 0) return "flac";
  if (std::memcmp(b, "OggS", 4) == 0) return "ogg";
  const long tag = Id3Size(b);
  // Without a tag, a bare MPEG or ADTS sync is not taken as proof; the full probe decides.
  if (tag == 0) return nullptr;
  // What follows the tag says what the tag belongs to.
  unsigned char after[4] = {};
  // Seeking past the end can succeed, so a tag size larger than the file shows up as a short read.
  if (std::fseek(f.get(), tag, SEEK_SET) != 0 || std::fread(after, 1, sizeof after, f.get()) != sizeof after) {
    return nullptr;
  }
  if (std::memcmp(after, "fLaC", 4) == 0) return "flac";
  if (IsMpegAudioSync(after)) return "mp3";
  if (IsAdtsSync(after)) return "aac";
  return nullptr;
}

FormatPtr OpenLocalMedia(const std::string& path) {
  // One deadline for both tries.
  const double deadline = NowSeconds() + kMeasureSeconds;
  auto open = [&](const AVInputFormat* format) { return FormatPtr(OpenBoundedInput(path, format, deadline)); };
  if (const char* name = SuggestedFormat(path)) {
    if (const AVInputFormat* format = av_find_input_format(name)) {
      FormatPtr fmt = open(format);
      // A demuxer that opens but finds no stream counts as a miss; its context is closed before
      // the second try.
      if (fmt && fmt->nb_streams > 0) return fmt;
    }
  }
  return open(nullptr);
}

double StatedDuration(const AVFormatContext* fmt) {
  if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) return fmt->duration / double(AV_TIME_BASE);
  double best = 0;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* s = fmt->streams[i];
    if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    const AVMediaType type = s->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) continue;
    // Stream durations count in the stream's own time base; the longest sound or picture stream
    // wins.
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0) best = std::max(best, s->duration * av_q2d(s->time_base));
  }
  // A time base with denominator 0 can make the product infinite.
  return std::isfinite(best) ? best : 0;
}

namespace {

// What the first frame of an MP3 says: its sound rate, its bit rate, and from its Xing/Info
// tag the samples heard (frames x samples per frame, less the encoder delay and padding of the
// LAME-style extension; -1 when there is no such tag).
struct Mp3Head {
  int rate = 0;
  int64_t bitRate = 0;
  int64_t heardSamples = -1;
};

Mp3Head ReadMp3Head(const std::string& path) {
  Mp3Head h;
  FilePtr f(OpenRegularStream(path));
  if (!f) return h;
  unsigned char head[10];
  long start = 0;
  if (std::fread(head, 1, 10, f.get()) == 10) start = Id3Size(head);
  unsigned char b[512];
  size_t n = 0;
  if (std::fseek(f.get(), start, SEEK_SET) == 0) n = std::fread(b, 1, sizeof b, f.get());
  // The fields read without a further check end at most at byte 156 (36 + 8 + 4 + 4 + 100 + 4), so
  // 200 bytes cover them. The sync check also keeps the reserved rate index 3 out of kRates.
  if (n < 200 || !IsMpegAudioSync(b)) return h;
  const int version = (b[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = (b[1] >> 1) & 3;    // 1: layer III
  if (layer != 1) return h;
  static const int kRates[3] = {44100, 48000, 32000};
  static const int kKbps1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kKbps2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  // MPEG-2 halves the rate and MPEG-2.5 quarters it: 44100 becomes 22050 or 11025.
  h.rate = kRates[(b[2] >> 2) & 3] / (version == 3 ? 1 : version == 2 ? 2 : 4);
  const int index = b[2] >> 4;
  h.bitRate = int64_t(1000) * (version == 3 ? kKbps1[index] : kKbps2[index]);
  const bool mono = ((b[3] >> 6) & 3) == 3;
  const size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  // The tag sits after the 4-byte header and the side information, at byte 36 for MPEG-1 stereo.
  size_t at = 4 + sideInfo;
  if (std::memcmp(b + at, "Xing", 4) != 0 && std::memcmp(b + at, "Info", 4) != 0) return h;
  const uint32_t flags = uint32_t(b[at + 4]) << 24 | uint32_t(b[at + 5]) << 16 | uint32_t(b[at + 6]) << 8 | b[at + 7];
  at += 8;
  if (!(flags & 1)) return h;
  const int64_t frames = int64_t(b[at]) << 24 | int64_t(b[at + 1]) << 16 | int64_t(b[at + 2]) << 8 | b[at + 3];
  at += 4;
  // Optional fields are present only when flagged, so each one moves the place where the extension
  // starts.
  if (flags & 2) at += 4;
  if (flags & 4) at += 100;
  if (flags & 8) at += 4;
  const int64_t samplesPerFrame = version == 3 ? 1152 : 576;
  int64_t samples = frames * samplesPerFrame;
  if (at + 24 <= n) {
    const unsigned char* p = b + at + 21;  // after the encoder string and the fields before it
    // Two 12-bit numbers share three bytes: 24 04 80 gives delay 576 and padding 1152. With 1000
    // MPEG-1 frames, 1152000 - 1728 = 1150272 samples are heard, 26.08 s at 44100 Hz.
    const int delay = (p[0] << 4) | (p[1] >> 4);
    const int padding = ((p[1] & 0x0f) << 8) | p[2];
    if (delay + padding < samples) samples -= delay + padding;
  }
  h.heardSamples = samples;
  return h;
}

const AVStream* FirstAudio(const AVFormatContext* fmt) {
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return fmt->streams[i];
  }
  return nullptr;
}

}  // namespace

MediaLength LengthOf(const std::string& path, const AVFormatContext* fmt) {
  double stated = StatedDuration(fmt);
  // FFmpeg's own guess from the bit rate, where the file states nothing: an estimate too.
  bool guessed = fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
  int64_t bitRate = 0;
  if (fmt->iformat && std::strcmp(fmt->iformat->name, "mp3") == 0) {
    const Mp3Head h = ReadMp3Head(path);
    // The frame count replaces even a length the container states, and is no longer a guess.
    if (h.heardSamples > 0 && h.rate > 0) {
      stated = double(h.heardSamples) / h.rate;
      guessed = false;
    }
    bitRate = h.bitRate;
  }
  struct stat st {};
  // Without a size there is nothing to check against, so the stated length stands.
  if (::stat(path.c_str(), &st) != 0 || st.st_size <= 0) return {stated, guessed || stated <= 0};
  const double bits = 8.0 * static_cast<double>(st.st_size);

  const AVStream* audio = FirstAudio(fmt);
  if (audio) {
    const AVCodecParameters* p = audio->codecpar;
    const int sampleBits = av_get_exact_bits_per_sample(p->codec_id);
    if (sampleBits > 0 && p->sample_rate > 0 && p->ch_layout.nb_channels > 0) {
      // PCM: the size says exactly how much sound there can be.
      const double held = bits / (double(sampleBits) * p->sample_rate * p->ch_layout.nb_channels);
      // The slack is 1% plus 10 ms. A 1764000-byte file of 16-bit stereo at 44100 Hz holds 10 s: a
      // stated 10.1 is kept, a stated 12 becomes 10, marked estimated.
      if (stated <= 0 || stated > held * 1.01 + 0.01) return {held, true};
      return {stated, guessed};
    }
    if (bitRate <= 0) bitRate = p->bit_rate;
  }
  // A file of 1000000 bytes has 8000000 bits, so up to 31250 s is believed.
  if (stated > 0 && stated * kMinBitsPerSecond <= bits) return {stated, guessed};
  if (bitRate <= 0) bitRate = fmt->bit_rate;
  double estimate = bitRate > 0 ? bits / double(bitRate) : 0;
  // With 8000000 bits and a stated 100000 s, a derived rate of 80 bits per second would give
  // 100000 s again; the same limit turns that into 0, unknown.
  if (estimate * kMinBitsPerSecond > bits) estimate = 0;  // the bit rate came from the bad length
  return {estimate, true};
}

bool PlayableAudio(const AVStream* s, bool infoRead) {
  const AVCodecParameters* p = s->codecpar;
  if (p->codec_type != AVMEDIA_TYPE_AUDIO) return false;
  const int rate = p->sample_rate;
  const int channels = p->ch_layout.nb_channels;
  // Once the info is read, a rate of 0 fails the lower bound.
  const bool rateOk = (!infoRead && rate == 0) || (rate >= kMinSampleRate && rate <= kMaxSampleRate);
  const bool channelsOk = (!infoRead && channels == 0) || (channels >= 1 && channels <= kMaxChannels);
  return rateOk && channelsOk;
}

bool HasPlayableStream(const AVFormatContext* fmt, bool infoRead) {
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* s = fmt->streams[i];
    // Attached cover art counts as a picture stream here, though PictureStream passes over it.
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO || PlayableAudio(s, infoRead)) return true;
  }
  return false;
}

int PictureStream(const AVFormatContext* fmt) {
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* s = fmt->streams[i];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        s->codecpar->width > 0 && s->codecpar->height > 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

namespace {

std::string FirstTag(const AVFormatContext* fmt, const char* key) {
  // An empty value does not end the search: the streams are then asked in order.
  if (const AVDictionaryEntry* e = av_dict_get(fmt->metadata, key, nullptr, 0); e && e->value && *e->value) return e->value;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVDictionaryEntry* e = av_dict_get(fmt->streams[i]->metadata, key, nullptr, 0);
    if (e && e->value && *e->value) return e->value;
  }
  return {};
}

std::string Cleaned(std::string text) {
  constexpr size_t kMaxBytes = 400;
  // The cut is by bytes and can split a UTF-8 character.
  if (text.size() > kMaxBytes) text.resize(kMaxBytes);
  for (char& c : text) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would be
    // blanked as control bytes.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

}  // namespace

MediaTags ReadTags(const AVFormatContext* fmt) {
  if (!fmt) return {};
  return {Cleaned(FirstTag(fmt, "title")), Cleaned(FirstTag(fmt, "artist")), Cleaned(FirstTag(fmt, "album"))};
}

}  // namespace quimbo::media
