/*
 * Advances a caller's counter in place, cyclically.
 */
#include "common/subgame.h"

void Turn(std::int16_t& t, std::int16_t size)
{
    // Only equality wraps: size 2 gives 0, 1, 2, 0, but 3 goes to 4.
    t = t == size ? std::int16_t {0} : static_cast<std::int16_t>(t + 1);
}
