// Small helpers the benchmarks share: timing one piece of work and the median of a run's figures.
#pragma once

#include "services/JuceCore.h"

#include <algorithm>
#include <vector>

namespace bench
{
/** Milliseconds that one call of `work` takes. */
template <typename Work>
double millisecondsOf (Work&& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

/** The median of the figures (the upper one of the middle two for an even count). */
inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
} // namespace bench
