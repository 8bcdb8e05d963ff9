#include "platform/audio/InputChoice.h"

#include <gtest/gtest.h>

#include <string>

namespace sg::audio {
namespace {

struct ChoiceCase {
    const char* name;
    const char* device;
    PortError openResult;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The window opens device 0; --device decides which input that is.
TEST_P(InputChoice, DeviceZeroIsTheChosenInput)
{
    const ChoiceCase& c = GetParam();
    std::string error;
    const auto system = makeInputSystem({"sine:440", c.device}, error);
    ASSERT_TRUE(system) << error;
    EXPECT_EQ(system->queryFormat(0, {2, 44100, 16}), c.openResult);
    std::unique_ptr<WaveInPort> port;
    EXPECT_EQ(system->open(
                  0, {2, 44100, 16}, [](auto&, auto, auto*) {}, port),
              c.openResult);
    EXPECT_EQ(port != nullptr, c.openResult == PortError::ok);
    EXPECT_EQ(system->devices().size(), 1u) << "the list is the system's own";
}

const ChoiceCase kChoiceCases[] = {
    {"ByNumber", "0", PortError::ok},
    {"ByName", "simulated-0", PortError::ok},
    {"ByPartOfTheDescriptionWithoutCase", "SIMULATED INPUT", PortError::ok},
    {"NumberOutOfRange", "1", PortError::noDevice},
    {"UnknownName", "usb headset", PortError::noDevice},
};

INSTANTIATE_TEST_SUITE_P(Table, InputChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputChoiceOptions, BadSimulatedInputIsRefused)
{
    std::string error;
    EXPECT_FALSE(makeInputSystem({"square:0", std::nullopt}, error));
    EXPECT_NE(error.find("--input"), std::string::npos) << error;
}

} // namespace
} // namespace sg::audio
