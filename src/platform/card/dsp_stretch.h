// Time stretch for the key shift: the sound made `ratio` times as long with its pitch kept.
//
// WsolaStretch is a waveform-similarity overlap-add: the output is made of segments of the input,
// each following the last after a fixed output stride; where a segment would nominally start
// (ratio-spaced in the input), the search window around it is scanned for the start that best
// continues the previous segment (the windowed cross-correlation over the overlap), and the two
// are crossfaded over the overlap, straight (see Configure). The best start is refined to a fraction of
// a frame (a cosine fitted to the correlation at the peak and its neighbours: exact for a steady
// tone) and the segment is read at that fraction with a windowed-sinc kernel, so a tone of any
// frequency continues in phase across a splice, not only one whose period is a whole number of
// frames. Every channel is spliced at the same points (the correlation sums them), so the stereo
// image stays where it was.
//
// The output count is exact: each segment adds the output stride, each nominal start advances by
// stride / ratio, so over any length the output is ratio times the input to within one segment.
// Output is given out as soon as the input it reads has come, not a segment at a time, and
// always after the same input whatever start the search picked, so the delay is fixed.
//
// Threading: one owner; Configure allocates, Put, Take and Clear never do (nor lock or log).
#pragma once

#include <vector>

namespace quimbo::card {

// The stretch the key stage runs behind: feed input, take what is ready.
class TimeStretch {
 public:
  virtual ~TimeStretch() = default;
  virtual void Put(const float* interleaved, int frames) noexcept = 0;
  // Up to `room` frames of output; returns how many (0 when it needs more input).
  virtual int Take(float* interleaved, int room) noexcept = 0;
  virtual void Clear() noexcept = 0;
};

class WsolaStretch final : public TimeStretch {
 public:
  struct Settings {
    double segmentMs = 82;  // each segment, overlap included
    double searchMs = 14.68;  // the whole window searched around a nominal start
    double overlapMs = 12;
  };

  // `ratio`: output frames per input frame; `maxInput`: the most frames one Put gets.
  void Configure(int rate, int channels, double ratio, int maxInput, const Settings& settings);
  void Put(const float* interleaved, int frames) noexcept override;
  int Take(float* interleaved, int room) noexcept override;
  void Clear() noexcept override;

 private:
  // Picks the next segment's start once the input it needs is in; false while it is not.
  bool Choose() noexcept;
  // The start in [lo, hi] whose overlap correlates best with probe_, roughly; of equals, the
  // nearest `centre`.
  int Search(int lo, int hi, int centre) const noexcept;
  // The input at `at` + i for i in [from, to), read with kernel_ (at's fraction).
  void Read(int at, int from, int to, float* out) const noexcept;

  int channels_ = 2;
  int stride_ = 0;   // output frames per segment
  int overlap_ = 0;  // frames crossfaded
  int reach_ = 0;    // frames searched each side of a nominal start
  double ratio_ = 1;
  double inStride_ = 0;  // input frames per segment: stride_ / ratio
  double cutoff_ = 0.46;

  std::vector<float> in_;  // interleaved input from frame 0 of the buffer, capacity capacity_
  int capacity_ = 0;
  int count_ = 0;          // frames held
  // Positions in frames of in_, moved down when in_ is compacted.
  double start_ = 0;       // the current segment's start (fractional)
  double nominal_ = 0;     // where the next segment would start without searching
  int latest_ = 0;         // the latest whole frame the current segment's start could have had
  int at_ = 0;             // frames of the current segment given out; stride_ when the next is due
  bool first_ = true;      // the first segment since Clear: nothing to crossfade from

  std::vector<float> kernel_;  // the fractional read for start_
  std::vector<float> tail_;    // the previous segment's continuation over the overlap (fades out)
  std::vector<float> fadeIn_;  // over the overlap, 0 .. 1 (raised cosine)
  std::vector<float> window_;  // Hann over the overlap, for the correlation
  std::vector<float> probe_;   // tail_ under window_
};

}  // namespace quimbo::card
