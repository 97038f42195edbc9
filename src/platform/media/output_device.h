// The output device as the program chooses it, across the engine module's boundary. The choice
// is kept here until the engine is loaded (the module loads at the first open, not at start-up)
// and handed to it then, so the card opens on the chosen device from its first play.
//
// Threading: any thread.
#pragma once

#include <string>
#include <vector>

namespace quimbo::media {

struct EngineEntry;

// The card's playback devices by name (loads the engine module); empty without it.
std::vector<std::string> OutputDevices();
// The device the card plays on from now (empty: the system's default). Does not load the engine.
void ChooseOutputDevice(const std::string& name);
std::string ChosenOutputDevice();

// Called once by the loader with the engine it loaded: hands it the choice made before.
void HandChoiceToEngine(const EngineEntry* entry);

}  // namespace quimbo::media
