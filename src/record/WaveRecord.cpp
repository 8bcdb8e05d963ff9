#include "WaveRecord.h"

#include <cstdio>
#include <new>

namespace sg::record {

bool FileExists(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

WaveRecord::WaveRecord(audio::WaveInSystem& system) : system_(system), recorder_(system)
{
}

WaveRecord::~WaveRecord() = default;

bool WaveRecord::Report(bool ok)
{
    lastError_ = ok ? std::string() : recorder_.LastError();
    return ok;
}

bool WaveRecord::SetRecordFormat(int channels, int samplesPerSec, int bitsPerSample)
{
    const bool ok = audio::isPortFormat({channels, samplesPerSec, bitsPerSample});
    if (!ok) {
        lastError_ = "unsupported recording format";
        return false;
    }
    channels_ = channels;
    samplesPerSec_ = samplesPerSec;
    bitsPerSample_ = bitsPerSample;
    lastError_.clear();
    return true;
}

bool WaveRecord::StartRecording()
{
    takeWave_.SetFormat(static_cast<std::uint16_t>(channels_), static_cast<std::uint32_t>(samplesPerSec_),
                        static_cast<std::uint16_t>(bitsPerSample_));
    const WaveFormatEx f = takeWave_.GetFormat();
    const audio::PcmFormat format{f.nChannels, static_cast<int>(f.nSamplesPerSec), f.wBitsPerSample};
    if (const audio::PortError e = device_.QueryFormat(system_, format); e != audio::PortError::ok) {
        lastError_ = std::string("check the recording format: ") + audio::describe(e);
        return false;
    }
    recorder_.SetFormat(f.nChannels, f.nSamplesPerSec, f.wBitsPerSample);
    recorder_.SetDevice(device_);
    if (!recorder_.OpenDevice())
        return Report(false);
    return Report(recorder_.BeginCapture(kBufferBytes));
}

bool WaveRecord::IsRecording() const
{
    return recorder_.IsCapturing();
}

bool WaveRecord::PauseRecording()
{
    return Report(recorder_.StopDevice());
}

bool WaveRecord::ResumeRecording()
{
    return Report(recorder_.StartDevice());
}

bool WaveRecord::StopRecording()
{
    if (!Report(recorder_.ResetDevice()))
        return false;
    if (recorder_.HadMemoryFault()) {
        lastError_ = "memory ran out while recording; " + std::to_string(recorder_.DroppedFrames()) +
                     " frames could not be kept";
        return false;
    }
    return true;
}

bool WaveRecord::SaveRecording(const std::filesystem::path& path, bool overwrite)
{
    if (FileExists(path) && !overwrite) {
        lastError_ = "the file exists already";
        return false;
    }
    if (!recorder_.CloseDevice())
        return Report(false);
    try {
        takeWave_ = recorder_.CollectTake();
    } catch (const std::bad_alloc&) {
        lastError_ = "not enough memory to join the take";
        return false;
    }
    takeWave_.Save(path); // WaveFileError goes to the caller
    const bool exists = FileExists(path);
    lastError_ = exists ? std::string() : "the saved file cannot be opened";
    return exists;
}

} // namespace sg::record
