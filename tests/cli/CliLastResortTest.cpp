/*
 * Checks runWithLastResort three ways: an exit code the wrapped function returns passes through
 * unchanged, an exception escaping it prints one line on stderr and returns kExitInternal, and an
 * exception that hits std::terminate inside a noexcept function ends the whole process with that
 * same code and line.
 */
#include "cli/LastResort.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sg::cli {
namespace {

int throwing()
{
    throw std::runtime_error("boom");
}

void throwingNoexcept() noexcept
{
    (void)throwing(); // ends the program through std::terminate
}

TEST(CliLastResort, PassesTheExitCodeThrough)
{
    EXPECT_EQ(runWithLastResort([] { return 3; }), 3);
}

TEST(CliLastResort, AnEscapedExceptionIsOneLineAndExitCode70)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(runWithLastResort(throwing), kExitInternal);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "songguo-mic: internal error: boom\n");
}

TEST(CliLastResortDeathTest, TerminateIsOneLineAndExitCode70)
{
    // The threadsafe style re-runs the test binary for the death check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((void)runWithLastResort([] {
                    throwingNoexcept();
                    return 0;
                }),
                testing::ExitedWithCode(kExitInternal), "songguo-mic: internal error: boom");
}

} // namespace
} // namespace sg::cli
