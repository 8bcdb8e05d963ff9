#include "ListenRoute.h"

#include <algorithm>
#include <vector>

namespace sg::audio {

namespace {

// A chain longer than the server's devices is a loop of masters: stop there.
constexpr int kLongestChain = 64;

// The sinks that hear what is played to `sink`: itself and its masters.
std::vector<std::uint32_t> sinksFed(const InputServerState& state, const ServerSink& sink)
{
    std::vector<std::uint32_t> fed;
    const ServerSink* at = &sink;
    for (int i = 0; at && i < kLongestChain; ++i) {
        if (std::find(fed.begin(), fed.end(), at->index) != fed.end())
            break;
        fed.push_back(at->index);
        at = at->master.empty() ? nullptr : state.sink(at->master);
    }
    return fed;
}

// The sinks whose monitor the input hears, through its masters.
std::vector<std::uint32_t> sinksHeard(const InputServerState& state, const ServerSource& source)
{
    std::vector<std::uint32_t> heard;
    const ServerSource* at = &source;
    for (int i = 0; at && i < kLongestChain; ++i) {
        if (at->monitorOf) {
            // A monitor hears its sink, and that sink hears whatever plays into
            // the filters above it: those feed it too, which sinksFed covers.
            heard.push_back(*at->monitorOf);
            break;
        }
        at = at->master.empty() ? nullptr : state.source(at->master);
    }
    return heard;
}

} // namespace

ListenRoute listenRoute(const InputServerState& state, const std::string& source)
{
    ListenRoute route;
    const ServerSource* input = state.source(source.empty() ? state.defaultSource : source);
    const ServerSink* output = state.sink(state.defaultSink);
    if (!input || !output)
        return route;
    route.known = true;
    route.output = output->description.empty() ? output->name : output->description;
    route.speaker = output->activePort == ServerSink::Port::speaker;
    const std::vector<std::uint32_t> fed = sinksFed(state, *output);
    for (const std::uint32_t sink : sinksHeard(state, *input))
        route.feedback = route.feedback || std::find(fed.begin(), fed.end(), sink) != fed.end();
    return route;
}

} // namespace sg::audio
