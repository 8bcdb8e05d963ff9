/*
 * Handles the output side of record from before the take to after it. The target is checked before
 * any device opens; a take over an existing target is spooled beside it under a hidden name tied
 * to this process. Once frames are durable the spool moves to the target or, if that name appeared
 * meanwhile, to the first free NAME-N. When the spool cannot be written the whole take is
 * rewritten under $HOME or $TMPDIR, and spools left by runs that died are recovered at the start.
 */
#include "TakeOutput.h"

#include "Commands.h"
#include "FailureText.h"
#include "platform/paths/DesktopFolder.h"
#include "platform/paths/TakeCounterFile.h"
#include "record/SpoolFolder.h"
#include "record/TakeFiles.h"
#include "record/WaveRecord.h"
#include "record/WaveStream.h"

#include <cstdio>

#include <unistd.h>

namespace sg::cli {

namespace fs = std::filesystem;

std::string cannotCreate(const fs::path& path, bool force)
{
    // Errors from these queries are not reported: a path that cannot be examined counts as absent,
    // and the probe below then says why it cannot be created.
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return path.string() + " is a folder";
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return path.string() + " exists and is not a regular file; it is never replaced";
    // A symlink counts as taken even when its target is missing.
    if (!force && (record::FileExists(path) || fs::is_symlink(path, ec)))
        return path.string() + " exists already; add --force to replace it";
    // Creating (and removing) a file beside it is the step the spool takes
    // first, so a folder that refuses it is found now, not after the take.
    try {
        // The probe's descriptor is closed and the file removed at once; a removal error is
        // ignored.
        const record::TemporaryFile probe = record::createTemporaryBeside(path);
        ::close(probe.fd);
        fs::remove(probe.path, ec);
    } catch (const record::WaveFileError& e) {
        return "cannot create " + path.string() + ": " + systemErrorText(e.code());
    }
    return {};
}

fs::path spoolBeside(const fs::path& path)
{
    fs::path spool = path;
    // Example: out/take.wav in process 4242 spools to out/.take.wav.4242.spool; the pid keeps two
    // runs with the same target apart.
    spool.replace_filename("." + path.filename().string() + "." + std::to_string(::getpid()) + ".spool");
    return spool;
}

namespace {

// NAME-1.wav, NAME-2.wav, ... beside `path`.
fs::path numberedBeside(const fs::path& path, int n)
{
    fs::path candidate = path;
    // Example: take.wav with n = 3 gives take-3.wav; a name without an extension gets none.
    candidate.replace_filename(path.stem().string() + "-" + std::to_string(n) + path.extension().string());
    return candidate;
}

} // namespace

bool placeSpool(record::TakeSpool& spool, const fs::path& path, bool force, bool& movedAside, std::string& error)
{
    using Move = record::TakeSpool::Move;
    movedAside = false;
    int code = 0;
    switch (spool.MoveTo(path, force, code)) {
    case Move::moved: return true;
    case Move::failed: error = systemErrorText(code); return false;
    case Move::taken: break; // someone created the file while we recorded: keep the take anyway
    }
    movedAside = true;
    // Tries NAME-1 up to NAME-9999, never replacing; any failure other than a taken name stops at
    // once.
    for (int n = 1; n < 10000; ++n) {
        switch (spool.MoveTo(numberedBeside(path, n), false, code)) {
        case Move::moved: return true;
        case Move::failed: error = systemErrorText(code); return false;
        case Move::taken: continue;
        }
    }
    error = "no free name beside it";
    return false;
}

fs::path saveToFallback(const record::TakeSpool& spool, std::string& error)
{
    // Preset; the callback replaces it when a write throws, so it stands only if no write failed.
    error = "neither HOME nor TMPDIR names a folder";
    return record::RescueTake([&](const fs::path& target) {
        try {
            // SaveTo without replacing: a false result is reported as a taken name.
            return spool.SaveTo(target, false) ? record::Claim::claimed : record::Claim::taken;
        } catch (const record::WaveFileError& e) {
            error = "cannot write " + target.string() + ": " + systemErrorText(e.code());
            return record::Claim::failed;
        }
    });
}

namespace {

void tellRecovered(const std::vector<record::RecoveredSpool>& found)
{
    for (const record::RecoveredSpool& item : found) {
        if (!item.failure.failed())
            std::fprintf(stderr, "songguo-mic: recovered a take an interrupted recording left: %s (%llu frames)\n",
                         item.placed.c_str(), static_cast<unsigned long long>(item.frames));
        else
            printError("cannot recover " + item.spool.string() + ": " + failureText(item.failure));
    }
}

} // namespace

void recoverLeftSpools(const fs::path& path)
{
    // The window's takes become its next numbered recordings, numbered and
    // counted in Record.ini as the window itself does, so that its 按钮4
    // plays the newest.
    const int counter = paths::readTakeCounter();
    // `last` starts at the stored counter and is moved on by RecoverNumberedTakes; the counter is
    // written back only when it moved.
    int last = counter;
    tellRecovered(record::RecoverNumberedTakes(paths::recordingsFolder(), last));
    if (last != counter) {
        if (std::string error; !paths::writeTakeCounter(last, &error))
            printError("cannot store the take number " + std::to_string(last) + ": " + error);
    }
    // A bare file name has an empty parent, so the current folder is searched.
    const fs::path beside = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    tellRecovered(record::RecoverSpoolFolder(
        beside,
        [&](const fs::path& recovered) {
            return record::ClaimFirstFree(recovered, [&](int n) { return numberedBeside(path, n); });
        },
        "." + path.filename().string() + "."));
}

} // namespace sg::cli
