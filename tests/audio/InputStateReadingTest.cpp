// What the server's introspection answers become, on made-up answers of a
// server with a card (the test servers have none): a headset jack without a
// plug and a card on a profile without input reach the diagnosis as the
// causes they are.
#include "monitor/InputDiagnosis.h"
#include "platform/audio/PulseInputState.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace sg;

namespace {

// Reduces causes to their ids, in order, so a whole diagnosis compares as one vector.
std::vector<std::string> idsOf(const std::vector<monitor::Cause>& causes)
{
    std::vector<std::string> ids;
    for (const monitor::Cause& cause : causes)
        ids.push_back(cause.id);
    return ids;
}

// A stereo headset microphone on card 3 at 40 % volume, running.
pa_source_info headsetSource(pa_source_port_info** ports, std::uint32_t portCount, pa_source_port_info* active)
{
    // Zero-initialised, so fields the test does not set stay null or zero for the conversion.
    pa_source_info info{};
    info.index = 9;
    info.name = "alsa_input.headset";
    info.description = "Headset Microphone";
    // PA_INVALID_INDEX marks a real input rather than the monitor of a sink.
    info.monitor_of_sink = PA_INVALID_INDEX;
    // Two channels at two fifths of PA_VOLUME_NORM, which toServerSource turns into volumePercent
    // 40.
    pa_cvolume_set(&info.volume, 2, PA_VOLUME_NORM * 2 / 5);
    info.mute = 0;
    info.card = 3;
    info.n_ports = portCount;
    info.ports = ports;
    info.active_port = active;
    info.state = PA_SOURCE_RUNNING;
    return info;
}

TEST(InputStateReading, UnpluggedJackIsPortUnplugged)
{
    pa_source_port_info jack{};
    jack.name = "analog-input-headset-mic";
    jack.description = "Headset Microphone";
    jack.available = PA_PORT_AVAILABLE_NO;
    pa_source_port_info internal{};
    internal.name = "analog-input-internal-mic";
    internal.description = "Internal Microphone";
    internal.available = PA_PORT_AVAILABLE_UNKNOWN;
    // The trailing nullptr follows the null-ended arrays the server hands out, while the count
    // passed stays 2.
    std::array<pa_source_port_info*, 3> ports{&jack, &internal, nullptr};
    // The active port is the unplugged jack; the internal mic is the other choice a mend can
    // switch to.
    const pa_source_info info = headsetSource(ports.data(), 2, &jack);

    audio::InputServerState server;
    // Only the default source and one source are filled in; the cards list stays empty.
    server.defaultSource = "alsa_input.headset";
    server.sources.push_back(audio::toServerSource(info));
    const audio::ServerSource& source = server.sources.front();
    EXPECT_EQ(source.volumePercent, 40);
    EXPECT_EQ(source.channels, 2);
    EXPECT_EQ(source.card, std::optional<std::uint32_t>(3));
    EXPECT_EQ(source.run, audio::ServerSource::Run::running);
    ASSERT_EQ(source.ports.size(), 2u);
    EXPECT_TRUE(source.ports[0].unavailable);
    EXPECT_FALSE(source.ports[1].unavailable) << "unknown availability is no reason";

    // Only the server state is given; the other two fields are left empty.
    const auto causes = monitor::diagnose({&server, "", std::nullopt});
    // Exactly one cause is expected. Its mend switches to the internal mic, and its figures name
    // both ports by description, not by port name.
    ASSERT_EQ(idsOf(causes), std::vector<std::string>{"port-unplugged"});
    ASSERT_TRUE(causes[0].mend);
    EXPECT_EQ(causes[0].mend->kind, audio::Mend::Kind::switchPort);
    EXPECT_EQ(causes[0].mend->choice, "analog-input-internal-mic");
    EXPECT_EQ(causes[0].figures.name, "Headset Microphone");
    EXPECT_EQ(causes[0].figures.other, "Internal Microphone");
}

TEST(InputStateReading, PlaybackOnlyProfileIsProfileWithoutInput)
{
    // Both profiles are available, so only the missing source sets a2dp-sink apart from
    // headset-head-unit.
    pa_card_profile_info2 playback{};
    playback.name = "a2dp-sink";
    playback.description = "High Fidelity Playback (A2DP Sink)";
    playback.n_sinks = 1;
    playback.n_sources = 0;
    playback.available = 1;
    pa_card_profile_info2 headset{};
    headset.name = "headset-head-unit";
    headset.description = "Headset Head Unit (HSP/HFP)";
    headset.n_sinks = 1;
    headset.n_sources = 1;
    headset.available = 1;
    // Null-ended like the server's arrays; n_profiles still gives the count of 2.
    std::array<pa_card_profile_info2*, 3> profiles{&playback, &headset, nullptr};
    pa_card_info card{};
    card.index = 4;
    card.name = "bluez_card.00_11_22";
    card.n_profiles = 2;
    card.profiles2 = profiles.data();
    // The card sits on the playback profile although headset-head-unit has one source.
    card.active_profile2 = &playback;

    audio::InputServerState server;
    server.cards.push_back(audio::toServerCard(card));
    EXPECT_EQ(server.cards.front().activeProfile, "a2dp-sink");
    ASSERT_EQ(server.cards.front().profiles.size(), 2u);
    EXPECT_EQ(server.cards.front().profiles[1].sources, 1u);
    // The laptop's own microphone is what the server uses meanwhile.
    std::array<pa_source_port_info*, 1> noPorts{nullptr};
    // An empty null-ended port array with count 0 leaves the built-in source no port that could be
    // unplugged.
    pa_source_info builtIn = headsetSource(noPorts.data(), 0, nullptr);
    builtIn.name = "alsa_input.builtin";
    // Not on any card, so the built-in input is not tied to card 4.
    builtIn.card = PA_INVALID_INDEX;
    server.sources.push_back(audio::toServerSource(builtIn));
    server.defaultSource = "alsa_input.builtin";

    const auto causes = monitor::diagnose({&server, "", std::nullopt});
    // The mend names the card by its name, not index 4, along with the profile that has a source.
    ASSERT_EQ(idsOf(causes), std::vector<std::string>{"profile-without-input"});
    ASSERT_TRUE(causes[0].mend);
    EXPECT_EQ(causes[0].mend->kind, audio::Mend::Kind::switchProfile);
    EXPECT_EQ(causes[0].mend->target, "bluez_card.00_11_22");
    EXPECT_EQ(causes[0].mend->choice, "headset-head-unit");
}

TEST(InputStateReading, OwnStreamMutedAndTurnedDown)
{
    // A stream of our own recording from source 9, muted, at one twentieth of PA_VOLUME_NORM,
    // which reads as 5 percent.
    pa_source_output_info info{};
    info.index = 17;
    info.source = 9;
    info.mute = 1;
    info.has_volume = 1;
    pa_cvolume_set(&info.volume, 1, PA_VOLUME_NORM / 20);
    // corked = 0 means the stream is not paused, so corked must come out false.
    info.corked = 0;
    const audio::OwnStream stream = audio::toOwnStream(info);
    EXPECT_EQ(stream.index, 17u);
    EXPECT_TRUE(stream.muted);
    EXPECT_EQ(stream.volumePercent, 5);
    EXPECT_FALSE(stream.corked);
}

} // namespace
