/*
 * Tests the recorder's command-state table: every command is run from each of six entry states,
 * once with the take in memory and once spooled to disk, and checks the command's result,
 * IsRecording, frames in the take, whether a later push grows the take and State(). Each cell also
 * checks that the recorder's own NextState agrees with the expected state, and the save row checks
 * the written file. Fixture tests then cover format choice, saving, restarts and device faults on
 * the simulated input. A last test checks that each failed command records its failure as data and
 * that the next success clears it.
 */
#include "RecordFixture.h"

#include <array>
#include <cerrno>
#include <functional>
#include <optional>

using namespace sg::record;
using namespace sg::record::test;
using sg::audio::PortError;

namespace {

// The default format: 1 channel, 8000 Hz, 16 bits; a 4096-byte buffer holds
// 2048 frames. The prepared take: one full buffer plus 952 frames in the
// second, which only a pause, stop or save brings into the take.
constexpr std::uint64_t kFull = 2048;
// 2048 frames fill the first buffer and 952 wait in the second; only a pause, stop or save brings
// those 952 into the take, so the table shows kFull for a running capture and kP once that partial
// buffer is in.
constexpr std::uint64_t kPushed = 3000;

// The states the table starts from, in the recorder's own states.
enum EntryState { closed, capturing, paused, stopped, startFailed, inputLost, kStates };
// Indexed by EntryState, so the order must match that enum; kStates (6) sizes every row's byState
// array and the state range of the instantiation.
const RecordState kEntryStates[] = {RecordState::Idle,    RecordState::Capturing,   RecordState::Paused,
                                    RecordState::Stopped, RecordState::StartFailed, RecordState::InputLost};

// The commands, then what happens to the recorder: a start whose format the
// device refuses, a start whose open the input refuses and the input going away.
enum class Command { setFormat, start, isRecording, pause, resume, stop, save, refusedFormat, refusedStart, loseInput };
// One-letter aliases keep each table cell short enough to stay on its row.
constexpr RecordState I = RecordState::Idle;
constexpr RecordState C = RecordState::Capturing;
constexpr RecordState P = RecordState::Paused;
constexpr RecordState S = RecordState::Stopped;
constexpr RecordState F = RecordState::StartFailed;
constexpr RecordState L = RecordState::InputLost;

// The recorder's command for a row (IsRecording is a question, not a command).
std::optional<RecordCommand> commandOf(Command command)
{
    // IsRecording changes nothing, so it has no command and its cell skips the NextState check.
    switch (command) {
    case Command::setFormat: return RecordCommand::setFormat;
    case Command::start: return RecordCommand::start;
    case Command::isRecording: return std::nullopt;
    case Command::pause: return RecordCommand::pause;
    case Command::resume: return RecordCommand::resume;
    case Command::stop: return RecordCommand::stop;
    case Command::save: return RecordCommand::save;
    case Command::refusedFormat: return RecordCommand::formatRefused;
    case Command::refusedStart: return RecordCommand::startFailed;
    case Command::loseInput: return RecordCommand::inputLost;
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

// One table cell: what a command answers and how the recorder stands afterwards.
struct Outcome {
    bool result;
    bool recording;     // IsRecording afterwards
    // While capturing only full buffers count, so a running capture shows kFull and a paused,
    // stopped or saved one shows kP.
    std::uint64_t take; // frames in the take afterwards
    // Tested by pushing two more buffers' worth; true only where the capture is running
    // afterwards.
    bool grows;         // a later push reaches the take
    RecordState state;  // State() afterwards
};

// byState is indexed by EntryState, in the column order of the table.
struct CommandRow {
    const char* name;
    Command command;
    std::array<Outcome, kStates> byState;
};

// Short alias so the table cells fit their columns.
constexpr std::uint64_t kP = kPushed;

// Each cell: {result, IsRecording afterwards, frames in the take, a later push grows it, State() afterwards}.
// A lost input answers true (it happened).
// clang-format off
const CommandRow kTable[] = {
    //                                            Idle                        Capturing                   Paused                      Stopped                     StartFailed                 InputLost
    {"SetRecordFormat",  Command::setFormat,    {{{true, false, 0, false, I}, {true, true, kFull, true, C}, {true, true, kP, false, P}, {true, false, kP, false, S}, {true, false, kP, false, F}, {true, false, kP, false, L}}}},
    {"StartRecording",   Command::start,        {{{true, true, 0, true, C},   {true, true, 0, true, C},     {true, true, 0, true, C},   {true, true, 0, true, C},   {true, true, 0, true, C},   {true, true, 0, true, C}}}},
    {"IsRecording",      Command::isRecording,  {{{false, false, 0, false, I}, {true, true, kFull, true, C}, {true, true, kP, false, P}, {false, false, kP, false, S}, {false, false, kP, false, F}, {false, false, kP, false, L}}}},
    {"PauseRecording",   Command::pause,        {{{true, false, 0, false, I}, {true, true, kP, false, P},   {true, true, kP, false, P}, {true, false, kP, false, S}, {true, false, kP, false, F}, {false, false, kP, false, L}}}},
    {"ResumeRecording",  Command::resume,       {{{true, false, 0, false, I}, {true, true, kFull, true, C}, {true, true, kP, true, C},  {true, false, kP, false, S}, {true, false, kP, false, F}, {false, false, kP, false, L}}}},
    {"StopRecording",    Command::stop,         {{{true, false, 0, false, I}, {true, false, kP, false, S},  {true, false, kP, false, S}, {true, false, kP, false, S}, {true, false, kP, false, F}, {true, false, kP, false, S}}}},
    {"SaveRecording",    Command::save,         {{{true, false, 0, false, I}, {true, false, kP, false, I},  {true, false, kP, false, I}, {true, false, kP, false, I}, {true, false, kP, false, I}, {true, false, kP, false, I}}}},
    {"RefusedFormat",    Command::refusedFormat, {{{false, false, 0, false, F}, {false, true, kFull, true, C}, {false, true, kP, false, P}, {false, false, kP, false, F}, {false, false, kP, false, F}, {false, false, kP, false, F}}}},
    {"RefusedStart",     Command::refusedStart, {{{false, false, 0, false, F}, {false, false, kP, false, F}, {false, false, kP, false, F}, {false, false, kP, false, F}, {false, false, kP, false, F}, {false, false, kP, false, F}}}},
    {"InputLost",        Command::loseInput,    {{{true, false, 0, false, I}, {true, false, kP, false, L},  {true, false, kP, false, L}, {true, false, kP, false, S}, {true, false, kP, false, F}, {true, false, kP, false, L}}}},
};
// clang-format on

// Each cell runs twice: with the take in memory and with the take spooled to disk.
class CommandInState : public RecordFixture, public ::testing::WithParamInterface<std::tuple<int, int, bool>> {
protected:
    // Brings the fixture into an entry state: each state but closed starts a capture and pushes
    // kPushed frames, then pauses, stops, fails a restart or loses the input, leaving kPushed
    // frames in the take (the table's kP).
    void enter(EntryState state)
    {
        // The third test parameter picks the spooled run; the spool is named before any start.
        if (std::get<2>(GetParam()))
            record.SetSpool(folder / "take.spool");
        // Closed means the recorder is never started: Idle with an empty take.
        if (state == closed)
            return;
        ASSERT_TRUE(record.StartRecording());
        push(kPushed);
        if (state == paused) {
            ASSERT_TRUE(record.PauseRecording());
        }
        if (state == stopped) {
            ASSERT_TRUE(record.StopRecording());
        }
        if (state == startFailed) {
            // A refused restart after a capture leaves StartFailed with the old 3000 frames kept.
            ASSERT_FALSE(refusedStart());
        }
        if (state == inputLost) {
            system.loseDevice();
        }
    }

    // The refusal is switched on for this one start only, so the later push and save meet a device
    // that works again.
    bool refusedFormat()
    {
        system.setRefuseFormat(true);
        const bool started = record.StartRecording();
        system.setRefuseFormat(false);
        return started;
    }

    // As refusedFormat, but the open is refused instead of the format.
    bool refusedStart()
    {
        system.setRefuseOpen(true);
        const bool started = record.StartRecording();
        system.setRefuseOpen(false);
        return started;
    }

    // Runs a row's command and answers its result; the new format is one SetRecordFormat accepts,
    // the save never overwrites, and losing the input answers true because it happened.
    bool run(Command command)
    {
        switch (command) {
        case Command::setFormat: return record.SetRecordFormat(2, 44100, 16);
        case Command::start: return record.StartRecording();
        case Command::isRecording: return record.IsRecording();
        case Command::pause: return record.PauseRecording();
        case Command::resume: return record.ResumeRecording();
        case Command::stop: return record.StopRecording();
        case Command::save: return record.SaveRecording(folder / "take.wav", false);
        case Command::refusedFormat: return refusedFormat();
        case Command::refusedStart: return refusedStart();
        case Command::loseInput: system.loseDevice(); return true;
        }
        return false;
    }
};

} // namespace

// Checks one cell: enter the state, check the recorder's own table, run the command, then compare
// result, state, IsRecording and take size, and see whether a later push still grows the take.
TEST_P(CommandInState, BehavesAsTheStateTableSays)
{
    const auto [row, stateIndex, spooled] = GetParam();
    const CommandRow& c = kTable[row];
    const auto state = static_cast<EntryState>(stateIndex);
    const Outcome& expected = c.byState[stateIndex];
    enter(state);
    // Without this, a failed entry would make every later check test the wrong cell.
    ASSERT_EQ(record.State(), kEntryStates[stateIndex]);
    if (const auto command = commandOf(c.command)) {
        EXPECT_EQ(NextState(kEntryStates[stateIndex], *command), expected.state) << "the recorder's own table";
    }

    EXPECT_EQ(run(c.command), expected.result);
    EXPECT_EQ(record.State(), expected.state) << StateName(record.State());
    EXPECT_EQ(record.IsRecording(), expected.recording);
    EXPECT_EQ(record.TakeFrames(), expected.take);
    // Two full buffers (4096 frames) complete at least one buffer wherever capture runs, so a
    // running take must grow and a stopped one must not.
    const std::uint64_t before = record.TakeFrames();
    push(2 * kFull);
    EXPECT_EQ(record.TakeFrames() > before, expected.grows);

    if (c.command == Command::save) {
        // The file holds every frame captured up to the save, the partial buffer included.
        const auto file = readAll(folder / "take.wav");
        // A 44-byte header plus 2 bytes per mono 16-bit frame: from Capturing, 44 + 2 × 3000 =
        // 6044; the data length is even, so no pad byte follows it.
        ASSERT_EQ(file.size(), 44 + 2 * expected.take);
        EXPECT_EQ(savedFrames(folder / "take.wav"), expectedFrames(0, expected.take, 1));
    }
}

// 10 rows × 6 states × 2 storage modes gives 120 cases, each named from its row, "In", the entry
// state's StateName and Spooled or InMemory.
INSTANTIATE_TEST_SUITE_P(Table, CommandInState,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kTable))),
                                            ::testing::Range(0, static_cast<int>(kStates)), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(kTable[std::get<0>(info.param)].name) + "In" +
                                    StateName(kEntryStates[std::get<1>(info.param)]) +
                                    (std::get<2>(info.param) ? "Spooled" : "InMemory");
                         });

using WaveRecordTest = RecordFixture;

// A component never started saves a header with no data, compared byte for byte with fixed bytes.
TEST_F(WaveRecordTest, FreshComponentSavesAnUnformattedEmptyFile)
{
    ASSERT_TRUE(record.SaveRecording(folder / "fresh.wav", false));
    EXPECT_EQ(readAll(folder / "fresh.wav"),
              fromHex("524946462400000057415645666d742010000000010000000000000000000000000000006461746100000000"));
}

// Each case starts from the previous case's outcome; rejected ones (three or zero channels, 48000
// Hz, 24 bits) must leave all three values as they were.
TEST_F(WaveRecordTest, SetRecordFormatAcceptsOnlyItsValues)
{
    const struct {
        int c, r, b;
        bool ok;
    } cases[] = {{2, 44100, 16, true}, {1, 8000, 8, true},    {2, 11025, 8, true},  {3, 44100, 16, false},
                 {0, 8000, 8, false},  {2, 48000, 16, false}, {2, 44100, 24, false}};
    // Starting away from the default makes a rejected call that fell back to defaults show up as a
    // change.
    ASSERT_TRUE(record.SetRecordFormat(2, 22050, 8));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c << "/" << c.r << "/" << c.b);
        const int before[] = {record.Channels(), record.SamplesPerSec(), record.BitsPerSample()};
        EXPECT_EQ(record.SetRecordFormat(c.c, c.r, c.b), c.ok);
        const int after[] = {record.Channels(), record.SamplesPerSec(), record.BitsPerSample()};
        if (c.ok)
            EXPECT_EQ(std::vector<int>(after, after + 3), std::vector<int>({c.c, c.r, c.b}));
        else
            EXPECT_EQ(std::vector<int>(after, after + 3), std::vector<int>(before, before + 3));
    }
}

// The new format is stored during the capture but the 10 frames keep the default; both formats are
// 2 bytes a frame (20 data bytes either way), so only the header bytes tell them apart.
TEST_F(WaveRecordTest, DefaultFormatIsMono8000x16AndTheNewFormatWaitsForTheNextStart)
{
    ASSERT_TRUE(record.StartRecording());
    ASSERT_TRUE(record.SetRecordFormat(2, 44100, 8));
    push(10);
    ASSERT_TRUE(record.SaveRecording(folder / "a.wav", false));
    const auto file = readAll(folder / "a.wav");
    ASSERT_EQ(file.size(), 44u + 20u);
    EXPECT_EQ(std::vector<std::byte>(file.begin(), file.begin() + 44),
              fromHex("524946463800000057415645666d74201000000001000100401f0000803e0000020010006461746114000000"));
}

// Stereo 16 bits is 4 bytes a frame, 1024 frames per buffer; 5000 frames span four full buffers
// and a partial one.
TEST_F(WaveRecordTest, TwoSavesWriteIdenticalFilesAndShareOneJoinedTake)
{
    ASSERT_TRUE(record.SetRecordFormat(2, 44100, 16));
    ASSERT_TRUE(record.StartRecording());
    push(5000);
    ASSERT_TRUE(record.SaveRecording(folder / "1.wav", false));
    ASSERT_TRUE(record.SaveRecording(folder / "2.wav", false));
    EXPECT_EQ(readAll(folder / "1.wav"), readAll(folder / "2.wav"));
    EXPECT_EQ(savedFrames(folder / "1.wav"), expectedFrames(0, 5000, 2));
    // The take was joined once; the take wave refers to the same frames.
    EXPECT_EQ(record.Recorder().BlockCount(), 1u);
    // Equal data pointers show the take wave shares the joined frames.
    EXPECT_EQ(record.TakeWave().GetData(), record.Recorder().CollectTake().GetData());
}

// Without overwrite the save fails, leaves the old file untouched and lets the capture go on.
TEST_F(WaveRecordTest, SaveOverAnExistingFileNeedsOverwrite)
{
    writeAll(folder / "take.wav", fromHex("00112233"));
    ASSERT_TRUE(record.StartRecording());
    push(100);
    EXPECT_FALSE(record.SaveRecording(folder / "take.wav", false));
    EXPECT_EQ(readAll(folder / "take.wav"), fromHex("00112233"));
    EXPECT_TRUE(record.IsRecording()); // the capture went on
    // The take grows after the failed save: 100 + 2048 frames end up in the file.
    push(kFull);
    EXPECT_GT(record.TakeFrames(), 0u);
    EXPECT_TRUE(record.SaveRecording(folder / "take.wav", true));
    EXPECT_EQ(savedFrames(folder / "take.wav"), expectedFrames(0, 100 + kFull, 1));
}

// A missing folder is an exception rather than a false answer, and the 100 frames survive it for
// the next save.
TEST_F(WaveRecordTest, SaveIntoAMissingFolderThrowsAndKeepsTheTake)
{
    ASSERT_TRUE(record.StartRecording());
    push(100);
    EXPECT_THROW((void)record.SaveRecording(folder / "missing" / "take.wav", false), WaveFileError);
    EXPECT_EQ(record.TakeFrames(), 100u);
    EXPECT_TRUE(record.SaveRecording(folder / "take.wav", false));
    EXPECT_EQ(savedFrames(folder / "take.wav"), expectedFrames(0, 100, 1));
}

// A second start drops the 3000 captured frames; the saved file holds only the 10 pushed after it.
TEST_F(WaveRecordTest, StartingTwiceLeavesOneFreshCapture)
{
    ASSERT_TRUE(record.StartRecording());
    push(3000);
    ASSERT_TRUE(record.StartRecording());
    EXPECT_EQ(record.TakeFrames(), 0u);
    push(10);
    ASSERT_TRUE(record.SaveRecording(folder / "take.wav", false));
    EXPECT_EQ(savedFrames(folder / "take.wav"), expectedFrames(3000, 10, 1));
}

// --- faults of the device ---

// A format the device refuses is found before the capture in progress ends:
// it goes on in its own format, whatever format the refused start asked for.
TEST_F(WaveRecordTest, RefusedFormatLeavesTheCaptureInProgressRunning)
{
    // Before the refused start: mono 16 bits, 3000 frames pushed, then a new stereo format that
    // waits for the next start.
    ASSERT_TRUE(record.StartRecording());
    push(3000);
    ASSERT_TRUE(record.SetRecordFormat(2, 44100, 16));
    system.setRefuseFormat(true);
    EXPECT_FALSE(record.StartRecording());
    EXPECT_EQ(record.Failure().port, PortError::formatRefused);
    EXPECT_EQ(record.State(), RecordState::Capturing);
    EXPECT_EQ(record.TakeWave().GetFormat().nChannels, 1) << "the take keeps its format";
    push(kFull);
    // 3000 + 2048 = 5048 frames pushed, and the running take counts its two full buffers: 2 × 2048
    // = 4096.
    EXPECT_EQ(record.TakeFrames(), 2 * kFull);
    ASSERT_TRUE(record.SaveRecording(folder / "take.wav", false));
    EXPECT_EQ(savedFrames(folder / "take.wav"), expectedFrames(0, 3000 + kFull, 1));
}

// Each case builds its own input and recorder so one fault does not carry into the next.
TEST_F(WaveRecordTest, RefusedOpenOrNoDeviceKeepsTheOldTake)
{
    const struct {
        const char* name;
        void (*fault)(sg::audio::SimulatedWaveIn&);
    } cases[] = {
        {"open refused", [](sg::audio::SimulatedWaveIn& s) { s.setRefuseOpen(true); }},
        {"no device", [](sg::audio::SimulatedWaveIn& s) { s.setDeviceCount(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sg::audio::SimulatedWaveIn input;
        WaveRecord recorder(input);
        ASSERT_TRUE(recorder.StartRecording());
        std::vector<std::int16_t> samples(3000, 7);
        input.pushSamples(samples);
        ASSERT_TRUE(recorder.StopRecording());
        c.fault(input);
        EXPECT_FALSE(recorder.StartRecording());
        EXPECT_TRUE(recorder.Failure().failed());
        EXPECT_FALSE(recorder.IsRecording());
        EXPECT_EQ(recorder.TakeFrames(), 3000u);
        const auto path = folder / (std::string(c.name) + ".wav");
        ASSERT_TRUE(recorder.SaveRecording(path, false));
        // 3000 mono 16-bit frames make 6000 data bytes after the 44-byte header.
        EXPECT_EQ(readAll(path).size(), 44u + 6000u);
    }
}

// After the device is lost, pause and resume fail with a port failure, but stop succeeds and the
// save still gets all 1500 frames.
TEST_F(WaveRecordTest, DeviceLostMidTakeKeepsWhatWasCapturedAndSavesIt)
{
    ASSERT_TRUE(record.SetRecordFormat(2, 44100, 16));
    ASSERT_TRUE(record.StartRecording());
    push(1500); // one full buffer of 1024 frames and 476 in the next
    system.loseDevice();
    EXPECT_EQ(record.Health(), PortError::deviceLost);
    EXPECT_FALSE(record.IsRecording());
    EXPECT_FALSE(record.PauseRecording());
    EXPECT_FALSE(record.ResumeRecording());
    EXPECT_EQ(record.Failure().kind, TakeFailureKind::port);
    EXPECT_TRUE(record.StopRecording());
    ASSERT_TRUE(record.SaveRecording(folder / "take.wav", false));
    EXPECT_EQ(savedFrames(folder / "take.wav"), expectedFrames(0, 1500, 2));
}

// An empty completion must add no block and must not end the capture.
TEST_F(WaveRecordTest, EmptyCompletionAddsNothingAndCaptureGoesOn)
{
    ASSERT_TRUE(record.StartRecording());
    system.completeEmpty();
    EXPECT_TRUE(record.IsRecording());
    EXPECT_EQ(record.Recorder().BlockCount(), 0u);
    push(kFull);
    EXPECT_EQ(record.TakeFrames(), kFull);
}

// After a failed reopen in another format the take holds blocks of two frame
// sizes; joining them must stay inside every buffer.
TEST_F(WaveRecordTest, MixedFrameSizesAfterAFailedReopenAreJoinedSafely)
{
    // One case widens the frame and one narrows it, so the join is tested both ways.
    const struct {
        const char* name;
        int fromChannels, fromBits, toChannels, toBits;
    } cases[] = {{"narrow to wide", 1, 8, 2, 16}, {"wide to narrow", 2, 16, 1, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sg::audio::SimulatedWaveIn input;
        WaveRecord recorder(input);
        ASSERT_TRUE(recorder.SetRecordFormat(c.fromChannels, 8000, c.fromBits));
        ASSERT_TRUE(recorder.StartRecording());
        std::vector<std::int16_t> samples(5003, 0x1234);
        input.pushSamples(samples); // full buffers plus a partial one, in the old frame size
        ASSERT_TRUE(recorder.SetRecordFormat(c.toChannels, 8000, c.toBits));
        input.setRefuseOpen(true);
        EXPECT_FALSE(recorder.StartRecording()); // the partial buffer came back in the new frame size
        const auto path = folder / (std::string(c.name) + ".wav");
        ASSERT_TRUE(recorder.SaveRecording(path, false));
        const auto file = readAll(path);
        const unsigned newAlign = c.toChannels * c.toBits / 8;
        ASSERT_GE(file.size(), 44u);
        // The data must be whole frames of the new size and no longer than the bytes pushed in the
        // old format: 5003 for mono 8 bits, 20012 for stereo 16.
        EXPECT_EQ((file.size() - 44) % newAlign, 0u);
        EXPECT_LE(file.size() - 44, 5003u * c.fromChannels * c.fromBits / 8);
    }
}

// --- failures as data ---

// Every failed command says why as data (what the window words in Chinese
// and `record` in English); the next success clears it.
TEST(WaveRecordFailure, EveryFailedCommandNamesItsFailure)
{
    using Kind = TakeFailureKind;
    // A case's step and port are compared only for port failures; code is compared for every case:
    // ENOENT, EEXIST or 0.
    struct Case {
        const char* name;
        std::function<bool(WaveRecord&, sg::audio::SimulatedWaveIn&, const std::filesystem::path&)> run;
        Kind kind;
        PortStep step;
        PortError port;
        int code;
    };
    const Case cases[] = {
        {"a format of three channels", [](WaveRecord& r, auto&, auto&) { return r.SetRecordFormat(3, 8000, 16); },
         Kind::unsupportedFormat, PortStep::open, PortError::ok, 0},
        {"a format the device refuses",
         [](WaveRecord& r, sg::audio::SimulatedWaveIn& s, auto&) {
             s.setRefuseFormat(true);
             return r.StartRecording();
         },
         Kind::port, PortStep::checkFormat, PortError::formatRefused, 0},
        {"an open the device refuses",
         [](WaveRecord& r, sg::audio::SimulatedWaveIn& s, auto&) {
             s.setRefuseOpen(true);
             return r.StartRecording();
         },
         Kind::port, PortStep::open, PortError::openRefused, 0},
        {"a pause after the device was lost",
         [](WaveRecord& r, sg::audio::SimulatedWaveIn& s, auto&) {
             (void)r.StartRecording();
             s.loseDevice();
             return r.PauseRecording();
         },
         Kind::port, PortStep::pause, PortError::deviceLost, 0},
        {"a spool that cannot be created",
         [](WaveRecord& r, auto&, const std::filesystem::path& folder) {
             r.SetSpool(folder / "missing" / "take.spool");
             return r.StartRecording();
         },
         Kind::spoolNotCreated, PortStep::open, PortError::ok, ENOENT},
        {"a save to a name that is taken",
         [](WaveRecord& r, auto&, const std::filesystem::path& folder) {
             (void)r.StartRecording();
             writeAll(folder / "1.wav", fromHex("00"));
             return r.SaveRecording(folder / "1.wav", false);
         },
         Kind::nameTaken, PortStep::open, PortError::ok, EEXIST},
    };
    // A fresh folder, input and recorder per case keep one failure from showing up in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        sg::audio::SimulatedWaveIn input;
        WaveRecord recorder(input);
        EXPECT_FALSE(c.run(recorder, input, folder.path()));
        const TakeFailure& failure = recorder.Failure();
        EXPECT_EQ(failure.kind, c.kind);
        if (c.kind == Kind::port) {
            EXPECT_EQ(failure.step, c.step);
            EXPECT_EQ(failure.port, c.port);
        }
        EXPECT_EQ(failure.code, c.code);
        // A successful command must clear the failure left by the failed one.
        EXPECT_TRUE(recorder.SetRecordFormat(1, 8000, 16));
        EXPECT_FALSE(recorder.Failure().failed());
    }
}
