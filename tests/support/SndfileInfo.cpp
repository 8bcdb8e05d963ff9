/*
 * Runs sndfile-info on a file, takes the numbers tests check out of its combined stdout and
 * stderr, and collects its complaint lines with two harmless messages left out. Parsing and
 * filtering are two passes over the same text.
 */
#include "SndfileInfo.h"

#include "ChildProcess.h"

#include <regex>
#include <sstream>

namespace sg::test {

namespace {

constexpr const char* kOddDataNote = "*** 'data' chunk should be an even number of bytes in length.";
constexpr const char* kShortFirstRead = "Error : psf_fread returned short count.";
constexpr std::uint64_t kFirstReadBytes = 4; // what it reads past the data chunk's header

bool isComplaint(const std::string& line, std::optional<std::uint64_t> dataSize)
{
    // The data size is rounded up to even for the pad byte: a 3-byte chunk counts as 4, not short,
    // while 1 or 2 count as 2, short, so the short-read error is excused.
    const bool shortData = dataSize && *dataSize + (*dataSize & 1u) < kFirstReadBytes;
    if (line == kOddDataNote || (line == kShortFirstRead && shortData))
        return false;
    return line.find("***") != std::string::npos || line.find("Error") != std::string::npos ||
           line.find("Warning") != std::string::npos || line.find("should be") != std::string::npos;
}

} // namespace

bool haveSndfileInfo()
{
    // Asked through a shell, since command -v is a shell builtin; exit 0 means it was found on
    // PATH.
    return runProgram({"sh", "-c", "command -v sndfile-info"}).exitCode == 0;
}

std::optional<SndfileInfo> runSndfileInfo(const std::filesystem::path& file)
{
    const ProcessResult run = runProgram({"sndfile-info", file.string()});
    // A nonzero exit, or -1 when it could not start, means no report.
    if (run.exitCode != 0)
        return std::nullopt;
    SndfileInfo info;
    info.output = run.out + run.err;
    std::istringstream lines(info.output);
    // "Name : number" lines; the RF64 sizes are indented under "ds64".
    const std::regex numberLine(R"(^\s*([A-Za-z ]*[A-Za-z])\s*:\s*(\d+)\s*$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, numberLine)) {
            const std::string name = match[1].str();
            const std::uint64_t value = std::stoull(match[2].str());
            // Only an unindented Frames line counts; an indented one is skipped.
            if (name == "Frames" && line.front() != ' ')
                info.frames = value;
            else if (name == "Length")
                info.length = value;
            else if (name == "RIFF" || name == "Riff size")
                info.riffSize = value;
            else if ((name == "data" && !info.dataSize) || name == "Data size")
                info.dataSize = value;
        }
    }
    // A second pass, because isComplaint needs the data size, which may come after the lines it
    // judges.
    std::istringstream again(info.output);
    for (std::string line; std::getline(again, line);) {
        if (isComplaint(line, info.dataSize))
            info.complaints.push_back(line);
    }
    return info;
}

} // namespace sg::test
