/*
 * Builds the compiled-in host; an empty configured port gives 0, the scheme's own.
 */
#include "services/DownloadHost.h"

#include "BuildConfig.h"

namespace dock
{
DownloadHost compiledInDownloadHost()
{
    const juce::String port (PLUGDOCK_DOWNLOAD_PORT);
    return { PLUGDOCK_DOWNLOAD_HOST, port.isEmpty() ? 0 : port.getIntValue() };
}
} // namespace dock
