// The instruments: one voice per note, each rendering itself block by block
// from its own start. Drums are one-shots; tonal voices hold for the note's
// length and then release.
#pragma once

#include <memory>

#include "arrangement.h"

namespace synth {

class Voice {
public:
    virtual ~Voice() = default;
    // Adds the next frames of the voice to left and right; false once it is silent for good.
    virtual bool render(float* left, float* right, int frames) = 0;
};

// The voice that plays note.
std::unique_ptr<Voice> make_voice(const Note& note);

}  // namespace synth
