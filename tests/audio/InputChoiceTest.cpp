/*
 * Checks how makeInputSystem picks its input. With a signal spec such as "sine:440", it builds a
 * simulated input, and an optional device string selects device 0 or fails with noDevice. With no
 * signal spec, it calls the factory it is handed for the server input. A table of device strings
 * drives one parameterized test, and two plain tests cover a refused spec and count factory calls
 * through the file-wide serverInputsMade counter.
 */
#include "platform/audio/InputChoice.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace sg::audio {
namespace {

// One row of the device table: name labels the generated test, device is the --device string, and
// openResult is what both queryFormat and open on device 0 must return.
struct ChoiceCase {
    const char* name;
    const char* device;
    PortError openResult;
};

// Lets gtest print a row by its name in failure messages instead of as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Stands for the sound server's input: counts how often the choice made one.
int serverInputsMade = 0;
std::unique_ptr<WaveInSystem> makeCountedServerInput()
{
    ++serverInputsMade;
    std::string error;
    // The server input is itself a silent simulated input made with a null factory, so these tests
    // need no running sound server.
    return makeInputSystem({"silence", std::nullopt}, nullptr, error);
}

class InputChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The window opens device 0; --device decides which input that is.
TEST_P(InputChoice, DeviceZeroIsTheChosenInput)
{
    const ChoiceCase& c = GetParam();
    std::string error;
    const auto system = makeInputSystem({"sine:440", c.device}, makeCountedServerInput, error);
    ASSERT_TRUE(system) << error;
    EXPECT_EQ(system->queryFormat(0, {2, 44100, 16}), c.openResult);
    std::unique_ptr<WaveInPort> port;
    EXPECT_EQ(system->open(
                  0, {2, 44100, 16}, [](auto&, auto, auto*) {}, port),
              c.openResult);
    // A port comes back exactly when open succeeds; on noDevice it stays null.
    EXPECT_EQ(port != nullptr, c.openResult == PortError::ok);
    // Choosing a device does not narrow devices(): the list still has its single entry.
    EXPECT_EQ(system->devices().size(), 1u) << "the list is the system's own";
}

// "1" fails because the one listed device is index 0, and the description match ignores case.
const ChoiceCase kChoiceCases[] = {
    {"ByNumber", "0", PortError::ok},
    {"ByName", "simulated-0", PortError::ok},
    {"ByPartOfTheDescriptionWithoutCase", "SIMULATED INPUT", PortError::ok},
    {"NumberOutOfRange", "1", PortError::noDevice},
    {"UnknownName", "usb headset", PortError::noDevice},
};

// Names each instance after its row, e.g. Table/InputChoice.ByName.
INSTANTIATE_TEST_SUITE_P(Table, InputChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputChoiceOptions, BadSimulatedInputIsRefused)
{
    std::string error;
    // The spec "square:0" is refused, and the message names --input so the user knows which option
    // was wrong.
    EXPECT_FALSE(makeInputSystem({"square:0", std::nullopt}, makeCountedServerInput, error));
    EXPECT_NE(error.find("--input"), std::string::npos) << error;
}

// Each program gives its own way to reach the sound server (the window's
// loads the library first); it is used exactly when no --input is given.
TEST(InputChoiceOptions, TheServerIsReachedOnlyWithoutInput)
{
    std::string error;
    // The counter is global and shared across tests, so this test compares against its value on
    // entry, not zero.
    const int before = serverInputsMade;
    EXPECT_TRUE(makeInputSystem({"sine:440", std::nullopt}, makeCountedServerInput, error));
    EXPECT_EQ(serverInputsMade, before);
    const auto server = makeInputSystem({std::nullopt, std::nullopt}, makeCountedServerInput, error);
    ASSERT_TRUE(server) << error;
    EXPECT_EQ(serverInputsMade, before + 1);
    // A --device without --input still goes through the factory, and device 0 is then the silent
    // server input, which accepts 1 channel at 8 kHz with 8 bits.
    const auto chosen = makeInputSystem({std::nullopt, "0"}, makeCountedServerInput, error);
    ASSERT_TRUE(chosen) << error;
    EXPECT_EQ(serverInputsMade, before + 2);
    EXPECT_EQ(chosen->queryFormat(0, {1, 8000, 8}), PortError::ok) << "--device 0 names the server's input";
}

} // namespace
} // namespace sg::audio
