// The card's fixed effect chain on its output: voice suppression, key shift, the room
// environment (after the other two, so the room's reverb is not taken for a centred voice), and
// last the limiter, which keeps what they and the mix of the lines add up to within full scale.
// Made and configured with the card, installed in its DspChain before anything renders; Follow
// passes the controls on to the stages at the start of every block.
//
// Threading: Configure and Install while nothing renders; Follow and the stages' Process on the
// rendering thread only. Follow only reads atomics and sets the stages' atomics.
#pragma once

#include "platform/card/card_controls.h"
#include "platform/card/card_lines.h"
#include "platform/card/dsp_chain.h"
#include "platform/card/dsp_environment.h"
#include "platform/card/dsp_key.h"
#include "platform/card/dsp_limiter.h"
#include "platform/card/dsp_voice.h"

namespace quimbo::card {

class CardEffects {
 public:
  VoiceStage voice;
  KeyStage key;
  EnvironmentStage environment;
  LimiterStage limiter;  // always in the path; exactly transparent within full scale

  void Install(DspChain& chain) {
    chain.Add(&voice);
    chain.Add(&key);
    chain.Add(&environment);
    chain.Add(&limiter);
  }
  void Follow(const CardControls& c) noexcept {
    const bool path = c.voicePathOpen.load(std::memory_order_relaxed);
    voice.SetEnabled(path && c.voiceSuppression.load(std::memory_order_relaxed));
    key.SetSemitones(path ? c.keySemitones.load(std::memory_order_relaxed) : 0);
    environment.SetBypass(c.environmentBypass.load(std::memory_order_relaxed));
    environment.SetRoom(static_cast<Room>(c.room.load(std::memory_order_relaxed)));
    environment.SetWetScale(c.wetScale.load(std::memory_order_relaxed));
    environment.SetDecayScale(c.decayScale.load(std::memory_order_relaxed));
  }
  // A key stage prepared on demand is readied the first time a shift is asked for. Not on the
  // rendering thread: it allocates and takes a while (the rendering may go on meanwhile).
  void PrepareKeyIfAsked() {
    if (!key.Ready() && key.Semitones() != 0) key.Prepare();
  }
  // The CD line's fader and mute, passed on to the line when the driver has changed them (a gain
  // set on the line directly stays until then).
  void FollowCdLine(const CardControls& c, LineGain& cd) noexcept {
    const float l = c.cdGainLeft.load(std::memory_order_relaxed);
    const float r = c.cdGainRight.load(std::memory_order_relaxed);
    const bool m = c.cdMute.load(std::memory_order_relaxed);
    if (l == cdLeft_ && r == cdRight_ && m == cdMute_) return;
    cd.Set(l, r);
    cd.mute.store(m, std::memory_order_relaxed);
    cdLeft_ = l;
    cdRight_ = r;
    cdMute_ = m;
  }

 private:
  float cdLeft_ = 1.0f, cdRight_ = 1.0f;  // as last passed on; rendering thread only
  bool cdMute_ = false;
};

}  // namespace quimbo::card
