// subgame: the wrapping frame stepper.
#pragma once

#include <cstdint>

// Steps the counter `t` through 0 .. size: to 0 when it equals `size`, else
// one up.
void Turn(std::int16_t& t, std::int16_t size);
