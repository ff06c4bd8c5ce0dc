/*
 * Creates one-shot timers through an installable factory. With none installed (an empty function),
 * each timer is a TManualTimer that fires only by hand.
 */
#include "core/common/uOneShotTimer.h"

namespace {

TTimerFactory& Factory()
{
    static TTimerFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<TOneShotTimer> CreateOneShotTimer()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TManualTimer>();
}

void SetTimerFactory(TTimerFactory factory)
{
    Factory() = std::move(factory);
}
