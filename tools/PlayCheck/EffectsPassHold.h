#pragma once
// The effects' generator held once more just before the effect interface's
// pass, whose first task is the weather: its lightning roll must not follow
// the game tasks ahead of it in the frame. The shoals of fish above all draw
// once a fish, and a load draws every shoal's size afresh, so a loaded game
// reaches the roll with the generator elsewhere than the saved one did.
#include <cstdint>

namespace playcheck {

class TEffectsPassHoldTask;

class TEffectsPassHold {
public:
    TEffectsPassHold();
    ~TEffectsPassHold();
    TEffectsPassHold(const TEffectsPassHold&) = delete;
    TEffectsPassHold& operator=(const TEffectsPassHold&) = delete;

    // Puts the hold right before the effect interface's manager in the
    // game's task list (again after a load has made the effects afresh);
    // the next pass seeds the generator from the seed and frame.
    void Place(uint32_t seed, int frame);
    // Takes the hold out of the task list.
    void Remove();

private:
    TEffectsPassHoldTask* mTask;
};

} // namespace playcheck
