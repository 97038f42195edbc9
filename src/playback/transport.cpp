#include "playback/transport.h"

namespace quimbo {

void Transport::Play() {}
void Transport::Pause() {}
void Transport::Stop() {}
void Transport::Repeat() {}
void Transport::Previous() {}
void Transport::Next() {}
void Transport::Forward() {}
void Transport::Backward() {}
void Transport::OpenMediaFile() {}

void Transport::OnEndOfStream() {}
void Transport::OnPlayStateChange(int32_t, int32_t) {}

}  // namespace quimbo
