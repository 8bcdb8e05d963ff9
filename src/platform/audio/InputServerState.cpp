/*
 * Looks up a source, sink or card in InputServerState by name or by index, scanning the state's
 * vectors in order. Each lookup answers a pointer into the state's own vector, or null when
 * nothing matches.
 */
#include "InputServerState.h"

namespace sg::audio {

// With duplicate names the first in vector order wins. The pointer stays valid only while
// `sources` is unchanged.
const ServerSource* InputServerState::source(const std::string& name) const
{
    for (const ServerSource& s : sources)
        if (s.name == name)
            return &s;
    return nullptr;
}

const ServerSource* InputServerState::sourceAt(std::uint32_t index) const
{
    for (const ServerSource& s : sources)
        if (s.index == index)
            return &s;
    return nullptr;
}

const ServerSink* InputServerState::sink(const std::string& name) const
{
    for (const ServerSink& s : sinks)
        if (s.name == name)
            return &s;
    return nullptr;
}

const ServerSink* InputServerState::sinkAt(std::uint32_t index) const
{
    for (const ServerSink& s : sinks)
        if (s.index == index)
            return &s;
    return nullptr;
}

const ServerCard* InputServerState::card(std::uint32_t index) const
{
    for (const ServerCard& c : cards)
        if (c.index == index)
            return &c;
    return nullptr;
}

} // namespace sg::audio
