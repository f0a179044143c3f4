/*
 * One process-wide Timing; restoreDefaults assigns freshly defaulted values over it.
 */
#include "core/common/timing.h"

Timing &Timing::instance()
{
    static Timing s_timing;
    return s_timing;
}

void Timing::restoreDefaults()
{
    instance() = Timing();
}
