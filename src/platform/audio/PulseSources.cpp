/*
 * Sends the two introspection requests that a SourceQuery collects and turns the finished answer
 * into numbered input devices. askSources registers onServerInfo and onSourceInfo with the query
 * as userdata. Each callback marks its own part done and then runs progressed, so the asker can
 * check complete() after each part. orderInputs then reads the filled query and numbers the
 * sources.
 */
#include "PulseSources.h"

#include <algorithm>

namespace sg::audio::pulse {

namespace {

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto* query = static_cast<SourceQuery*>(userdata);
    if (info && info->default_source_name)
        query->defaultName = info->default_source_name;
    query->serverDone = true;
    if (query->progressed)
        query->progressed();
}

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    auto* query = static_cast<SourceQuery*>(userdata);
    // The list callback runs once per source and once more with eol nonzero or no info; only that
    // closing call marks the list done.
    if (eol != 0 || !info) {
        query->listDone = true;
        if (query->progressed)
            query->progressed();
        return;
    }
    // Null name or description strings become empty ones; a source counts as a monitor when it
    // reports the index of a sink it monitors.
    query->sources.push_back({info->name ? info->name : "", info->description ? info->description : "",
                              info->monitor_of_sink != PA_INVALID_INDEX});
}

} // namespace

bool askSources(pa_context* context, SourceQuery& query, OperationHandle& serverInfo, OperationHandle& sourceList)
{
    serverInfo.reset(pa_context_get_server_info(context, &onServerInfo, &query));
    sourceList.reset(pa_context_get_source_info_list(context, &onSourceInfo, &query));
    return serverInfo && sourceList;
}

std::vector<InputDevice> orderInputs(const SourceQuery& query)
{
    std::vector<SourceEntry> ordered;
    auto isDefault = [&](const SourceEntry& s) { return s.name == query.defaultName; };
    for (const SourceEntry& s : query.sources)
        if (isDefault(s))
            ordered.push_back(s);
    // Captures come before monitors; the default is skipped here because it was already placed
    // first.
    for (const bool monitors : {false, true})
        for (const SourceEntry& s : query.sources)
            if (s.monitor == monitors && !isDefault(s))
                ordered.push_back(s);
    // No default named (or it vanished): the first capture source stands in.
    if (!ordered.empty() && !isDefault(ordered.front())) {
        auto firstCapture = std::find_if(ordered.begin(), ordered.end(), [](auto& s) { return !s.monitor; });
        if (firstCapture != ordered.end())
            std::rotate(ordered.begin(), firstCapture, firstCapture + 1);
    }
    std::vector<InputDevice> inputs;
    // Only the first entry gets the flag, even when it is a capture source standing in for a
    // default that was not found.
    for (std::size_t i = 0; i < ordered.size(); ++i)
        inputs.push_back({ordered[i].name, ordered[i].description, i == 0});
    return inputs;
}

} // namespace sg::audio::pulse
