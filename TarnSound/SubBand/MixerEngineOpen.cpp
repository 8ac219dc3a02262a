// The mixer engine's life cycle: reading "audio.cfg", building the audio
// paths, opening, restarting and closing the output device.
#include "TarnSound/SubBand/MixerEngine.h"

#include "TarnSound/SubBand/AlignedAlloc.h"
#include "TarnSound/SubBand/AnalogueOutput.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/DiskStream.h"
#include "TarnSound/SubBand/DirectSoundOutputDevice.h"
#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/SubBand/NullOutputDevice.h"
#include "TarnSound/SubBand/Panner.h"
#include "TarnSound/SubBand/SoundLibrary.h"
#include "TarnSound/SubBand/SoundMaths.h"
#include "TarnSound/SubBand/Synthesis.h"

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/CPU.h"
#include "TarnBase/General/Memory.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// The default serves both stream counts when no processor section applies; the fallback is the
// primary count used when a scale list cannot be read as pairs.
constexpr int kDefaultStreams = 32;
constexpr int kFallbackStreams = 16;
// Room for 32 pairs of threshold and limit.
constexpr int kMaxScaleNumbers = 64;
} // namespace

// --- Configuration ---

TIniFile* TSubBandManager::GetAudioConfig() {
    // The caller owns the reference it gets back and must release it; the path for a wrong type
    // releases it here. The factory check is what makes the cast below valid.
    TResource* resource = GetResourceManager().GetResource("audio.cfg", 1);
    if (resource && resource->GetFactory() != &TIniFile::mFactory) {
        // Something else under that name: not a configuration to read.
        resource->ReleaseRef();
        return nullptr;
    }
    return static_cast<TIniFile*>(resource);
}

// The output flag is looked at when a device is created, so switching it does not change the kind
// of a device that already exists.
TSubBandManagerOutputDevice* TSubBandManager::CreateOutputDevice() {
    if (IsOutputEnabled()) return new TSubBandDeviceDirectSound(this);
    return new TSubBandDeviceNULL(this);
}

// Replaces the device and sets the stream counts, so it must run before Open creates the streams
// and caches that depend on them.
bool TSubBandManager::Configure() {
    TIniFile* file = GetAudioConfig();
    if (!file) return false;
    delete mDevice;
    mDevice = CreateOutputDevice();
    mDevice->Read(file);
    file->ReleaseRef();

    file = GetAudioConfig();
    // A failure here leaves the new device behind; the Close at the start of the next Open deletes
    // it.
    if (!file) return false;
    bool configured = false;
    bool applied = false;
    // Matching processor sections apply in file order, and a later one overwrites an earlier one
    // until a section says Finalise. With GenericX86 followed by IntelSMP, a machine with several
    // processors ends up with the values of IntelSMP. "Core" is tested first, so it is read even
    // after that point.
    for (const char* section = file->GetNextSection(); section; section = file->GetNextSection()) {
        if (std::strcmp(section, "Core") == 0) {
            TString capture;
            file->GetIniString(section, "DiskStream", "false", capture);
            capture.LowerCase();
            delete mDiskStream;
            mDiskStream = nullptr;
            // Any value but "false" is passed on, in lower case, as what to open. Recording waits
            // for StartDiskStream, since the format is unknown until the device is open.
            if (capture != TString("false")) {
                mDiskStream = new TDiskStream;
                mDiskStream->Open(capture);
            }
        } else if (configured) {
            continue;
        } else if (std::strcmp(section, "GenericX86") == 0 ||
                   (std::strcmp(section, "GenericAMD") == 0 && TCPU::IsAMD()) ||
                   (std::strcmp(section, "IntelHTT") == 0 && TCPU::SupportsHTT() && !TCPU::SupportsSMP()) ||
                   (std::strcmp(section, "IntelSMP") == 0 && TCPU::SupportsSMP())) {
            ApplyCPUSection(file, section, configured);
            applied = true;
        }
    }
    // These counts skip the limits for speed and memory altogether.
    if (!applied) mPrimaryCount = mSecondaryCount = kDefaultStreams;
    file->ReleaseRef();
    return true;
}

// The limit of the first (threshold, limit) pair whose threshold is at or
// below the measure, else the last pair's; valid is false when the list is
// empty or of odd length.
int TSubBandManager::LimitFromScale(TIniFile* file, const char* section, const char* key, const char* defaultValue,
                                    uint64_t measure, bool& valid) {
    TString text;
    file->GetIniString(section, key, defaultValue, text);
    int numbers[kMaxScaleNumbers];
    int count = ConvertCSVStringToArray(&text, numbers, kMaxScaleNumbers, 1);
    valid = count != 0 && count % 2 == 0;
    if (!valid) return kFallbackStreams;
    for (int i = 0; i < count; i += 2)
        if (uint64_t(int64_t(numbers[i])) <= measure) return numbers[i + 1];
    return numbers[count - 1];
}

// The requested count is lowered by processor speed first and by memory second. With Streams at
// 64, a measure of 3000 gives the limit 32, and 200 MB of memory gives 32 as well, so 32 remain.
void TSubBandManager::ApplyCPUSection(TIniFile* file, const char* section, bool& configured) {
    TString text;
    file->GetIniString(section, "Streams", "32", text);
    int count = std::atoi(text);

    bool valid = false;
    int limit = LimitFromScale(file, section, "StreamCPUScale", "990,32,690,24", TCPU::GetSpeed() / 1000000, valid);
    count = valid ? std::min(count, limit) : kFallbackStreams;
    limit = LimitFromScale(file, section, "StreamMEMScale", "255,64,127,32", TMemory::GetTotalPhysicalMemory() >> 20,
                           valid);
    // An invalid memory list sets 16 whatever the speed allowed. Otherwise the result stays within
    // 8 and 256, so a text without a number, which atoi reads as 0, still gives 8 streams.
    count = valid ? std::clamp(std::min(count, limit), 8, 256) : kFallbackStreams;
    mPrimaryCount = count;

    file->GetIniString(section, "SecondaryStreams", "16", text);
    // The lower bound equals the default, so the setting can only raise the number above 16, up to
    // 64.
    mSecondaryCount = std::clamp(std::atoi(text), 16, 64);

    file->GetIniString(section, "Finalise", "false", text);
    text.UpperCase();
    configured = text == TString("TRUE");
}

// --- Audio paths ---

void TSubBandManager::CreateAudioPaths() {
    mCaches = NewAlignedArray<TBitStreamCache>(2);
    mCaches[0].SetCapacity(mPrimaryCount * 8, mPrimaryCount * 16);
    mCaches[0].Allocate();
    mCaches[1].SetCapacity(mSecondaryCount * 4, mSecondaryCount * 4);
    mCaches[1].Allocate();
    mCacheCount = 2;

    mPanners = NewAlignedArray<TSubBandPanner>(1);
    mPannerCount = 1;
    mFilterSynths = NewAlignedArray<TFilterSynth>(1);
    mFilterSynthCount = 1;
    mAnalogueOutputs = NewAlignedArray<TAnalogueOutput>(1);
    mAnalogueOutputCount = 1;
    // The synthesis holds a plain pointer into the analogue output, so that array must exist first
    // and must not be replaced while the synthesis is in use.
    mFilterSynths[0].SetOutput(mAnalogueOutputs[0].GetFrameBuffer());

    mEAXOutput = nullptr;
    // In other modes the FX arrays stay null with a count of 0. Process then loops over nothing,
    // and WireStreams gives the streams no FX target.
    if (mDesiredEnvironmentMode == 1 || mDesiredEnvironmentMode == 2) {
        mFXFilterSynths = NewAlignedArray<TFXFilterSynth>(1);
        mFXFilterSynthCount = 1;
        mFXReverbs = NewAlignedArray<TFXReverb>(1);
        mFXReverbCount = 1;
        mFXReverbs[0].Init(100.0f, float(kSampleRate));
        mFXReverbs[0].Build();
        // The chain runs from the FX synthesis through the reverb's input into the same frame
        // buffer the main synthesis uses, so the two are summed there.
        mFXFilterSynths[0].SetOutput(mFXReverbs[0].GetInputBuffer());
        mFXReverbs[0].SetOutput(mAnalogueOutputs[0].GetFrameBuffer());
        mEAXOutput = &mFXReverbs[0];
    }
}

// Gives the reverb one gain and one delay per output channel for each of its two lines, taken from
// the current speaker array. It has to run again whenever the panners are configured for another
// layout.
void TSubBandManager::FinaliseAudioPaths() {
    if (!mEAXOutput || mPannerCount == 0) return;
    // Everything starts at zero, so a channel without a speaker entry gets no reverb.
    float delays[2][8] = {};
    float gains[2][8] = {};
    const TSpeakerArray* array = mPanners[0].GetSpeakerArray();
    int count = array ? array->GetSpeakerCount() : 0;
    for (int i = 0; array && i < array->GetSpeakerEntryCount(); ++i) {
        const TSpeaker& speaker = array->GetSpeaker(i);
        int channel = speaker.GetOutputChannel();
        // The tables hold eight channels; an entry outside them would write past their end.
        if (channel < 0 || channel >= 8) continue;
        for (int line = 0; line < 2; ++line) {
            gains[line][channel] = speaker.GetReverbGain(line);
            // Milliseconds become samples at the mixing rate, not the device's, because the reverb
            // runs before the rate conversion: 10 ms are 441 samples.
            delays[line][channel] = speaker.GetReverbDelay(line) * 0.001f * float(kSampleRate);
        }
    }
    mEAXOutput->SetOutputTaps(0, count, delays[0], gains[0]);
    mEAXOutput->SetOutputTaps(1, count, delays[1], gains[1]);
}

// The size is exactly what one Copy writes: 1152 frames, or 4608 bytes at 4 bytes per frame. It
// depends on the opened format, so it runs after the device has opened and before the device runs.
bool TSubBandManager::AllocateIntermediateBuffer() {
    FreeIntermediateBuffer();
    int size = mDevice ? mDevice->GetBlockAlign() * kSamplesPerFrame : 0;
    if (size <= 0) return false;
    mIntermediate = static_cast<unsigned char*>(AllocAligned16(uint32_t(size)));
    if (!mIntermediate) return false;
    std::memset(mIntermediate, 0, size_t(size));
    mIntermediateSize = size;
    return true;
}

void TSubBandManager::FreeIntermediateBuffer() {
    FreeAligned16(mIntermediate);
    mIntermediate = nullptr;
    // With nothing left over, the next Fill starts by converting a new block and cannot hand out
    // bytes in the old format.
    mIntermediateSize = mIntermediatePosition = mIntermediateLeft = 0;
}

void TSubBandManager::ConfigurePanners(const TString& mode) {
    for (int i = 0; i < mPannerCount; ++i) mPanners[i].Configure(mode);
}

uint32_t TSubBandManager::LowestBits(int count) const {
    if (count <= 0) return 0;
    // Shifting a 32-bit value by 32 is undefined, so that case is answered separately. Six
    // channels give 0x3F.
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

// The streams get plain pointers into the engine's arrays. A device restart keeps those arrays, so
// it need not call this again.
void TSubBandManager::WireStreams() {
    TMultiChannelFrameBuffer* synthesis = &mFilterSynths[0].GetInput();
    TMonoFrameBuffer* fx = mFXFilterSynthCount > 0 ? &mFXFilterSynths[0].GetInput() : nullptr;
    for (int i = 0; i < mPrimaryCount; ++i) {
        TSubBandStream& stream = mPrimaryStreams[i];
        stream.SetCache(&mCaches[0]);
        stream.SetPanner(&mPanners[0]);
        stream.SetSynthesisTarget(synthesis);
        // A stream whose send is practically zero starts with its FX path switched off, though it
        // still knows the target.
        stream.SetFXTarget(fx, fx && stream.GetFXSend() > 0.0001f);
    }
    // Music carries no FX send.
    for (int i = 0; i < mSecondaryCount; ++i) {
        TSubBandStream& stream = mSecondaryStreams[i];
        stream.SetCache(&mCaches[1]);
        stream.SetPanner(&mPanners[0]);
        stream.SetSynthesisTarget(synthesis);
        stream.SetFXTarget(nullptr, false);
    }
}

// --- Opening and closing ---

bool TSubBandManager::OpenDeviceWithFallback() {
    const TSpeakerArray* array = mPanners[0].GetSpeakerArray();
    mDevice->SetChannelMask(array ? array->GetChannelMask() : 0);
    mDevice->SetSampleRate(mDesiredSampleRate);
    mDevice->SetBitsPerSample(mDesiredBitDepth);
    if (mDevice->Open()) return true;

    // The second attempt overwrites the wanted mode, so later restarts ask for stereo too. The
    // panners are configured again because the first attempt used another layout.
    mDesiredSpeakerMode = "Stereo";
    ConfigurePanners(mDesiredSpeakerMode);
    array = mPanners[0].GetSpeakerArray();
    mDevice->SetChannelMask(array ? array->GetChannelMask() : 0);
    mDevice->SetSampleRate(kSampleRate);
    mDevice->SetBitsPerSample(16);
    return mDevice->Open();
}

// The device may have opened another format than asked: the engine takes it.
void TSubBandManager::AdoptDeviceFormat() {
    if (mDevice->GetSampleRate() == mDesiredSampleRate && mDevice->GetBitsPerSample() == mDesiredBitDepth &&
        mDevice->GetChannelCount() == mPanners[0].GetOutputChannels())
        return;
    // Storing the opened format makes the next restart ask for what has worked: after asking for
    // 48000 and getting 44100, the wanted rate is 44100.
    mDesiredSampleRate = mDevice->GetSampleRate();
    mDesiredBitDepth = mDevice->GetBitsPerSample();
    // The layout is looked up by the device's channel mask, so that the panners match the channels
    // really opened.
    const TSpeakerArray* array = mPanners[0].FindSpeakerArrayMask(mDevice->GetChannelMask());
    ConfigurePanners(array ? array->GetName() : TString());
}

bool TSubBandManager::Open() {
    if (IsOpened()) return true;
    Close(); // whatever a failed Open left behind
    if (!Configure()) return false;

    TSubBandStream::ResetSerialCounter();
    mPrimaryStreams = NewAlignedArray<TSubBandStream>(mPrimaryCount);
    mSecondaryStreams = NewAlignedArray<TSubBandStream>(mSecondaryCount);
    CreateAudioPaths();

    TLibVector<uint32_t> modes;
    mDevice->GetValidModes(modes);
    for (int i = 0; i < mPannerCount; ++i) {
        // The panners must know the device's valid modes before they are configured for any of
        // them.
        mPanners[i].GetValidChannelMasksVector() = modes;
        mPanners[i].Configure("Stereo");
    }
    // The mode "0.0" stands for the speaker set-up the device reports. The name found replaces it,
    // so restarts keep that layout without asking again.
    if (mDesiredSpeakerMode.Compare("0.0", false) == 0) {
        const TSpeakerArray* users = mPanners[0].FindSpeakerArrayMask(mDevice->GetUsersSpeakerConfiguration());
        if (users) mDesiredSpeakerMode = users->GetName();
    }
    ConfigurePanners(mDesiredSpeakerMode);

    // An early return leaves the objects in place with the opened flag clear, so the next Open
    // does not take its shortcut and cleans up through Close.
    if (!OpenDeviceWithFallback()) return false;
    AdoptDeviceFormat();
    WireStreams();
    FinaliseAudioPaths();
    if (!AllocateIntermediateBuffer()) return false;

    SetMaxBandOutput(32);
    SetActivePins(LowestBits(mDevice->GetChannelCount()));
    // Both stamps must be in place before Run, because the first Fill on the sound thread combines
    // them.
    mStartTime.store(GetGlobalTime().GetTime().GetValue());
    mOpenStampMicroSeconds = GetFastTimeStamp_MicroSeconds();
    // Set before the device runs, so that the first period already mixes.
    mState.fetch_or(StateRunning);
    mDevice->Run();
    mState.fetch_or(StateOpened);
    StartDiskStream();
    return true;
}

// The capture records the mix as the device plays it.
void TSubBandManager::StartDiskStream() {
    if (!mDiskStream) return;
    TWavFormat format = {};
    format.mFormatTag = 1; // integer PCM at every bit depth the engine converts to
    format.mChannels = uint16_t(mDevice->GetChannelCount());
    format.mSampleRate = uint32_t(mDevice->GetSampleRate());
    format.mBitsPerSample = uint16_t(mDevice->GetBitsPerSample());
    mDiskStream->Start(&format);
}

// Works after a complete or a partial Open, since each step copes with what was never built. The
// device closes first because Fill still uses the capture, the buffer and the streams until the
// thread has ended.
void TSubBandManager::Close() {
    mState.fetch_and(uint8_t(~StateRunning));
    if (mDevice) mDevice->Close();        // the sound thread has ended when this returns
    if (mDiskStream) mDiskStream->Stop(); // its last flush finishes the file
    delete mDiskStream;
    mDiskStream = nullptr;
    FreeIntermediateBuffer();
    FreeAudioObjects();
    delete mDevice;
    mDevice = nullptr;
    mState.fetch_and(uint8_t(~StateOpened));
}

// Each count goes to 0 before its elements go.
template <class T>
static void FreeEngineArray(T*& elements, int& count) {
    count = 0;
    DeleteAlignedArray(elements);
    elements = nullptr;
}

void TSubBandManager::FreeAudioObjects() {
    // Each cache gives up its own storage before the array that holds the caches goes.
    for (int i = 0; i < mCacheCount; ++i) mCaches[i].Destroy();
    FreeEngineArray(mCaches, mCacheCount);
    FreeEngineArray(mPrimaryStreams, mPrimaryCount);
    FreeEngineArray(mSecondaryStreams, mSecondaryCount);
    // This points into the reverb array, so it is cleared before that array is freed.
    mEAXOutput = nullptr;
    FreeEngineArray(mFXReverbs, mFXReverbCount);
    FreeEngineArray(mFXFilterSynths, mFXFilterSynthCount);
    FreeEngineArray(mFilterSynths, mFilterSynthCount);
    FreeEngineArray(mAnalogueOutputs, mAnalogueOutputCount);
    FreeEngineArray(mPanners, mPannerCount);
}

// --- Restarting ---

void TSubBandManager::RestartOutputDevice() {
    if (!mDevice || mPannerCount == 0) return;
    mDevice->Disable();
    while (mDevice->IsBusy()) TCPU::Pause();
    mDevice->Close();
    ConfigurePanners(mDesiredSpeakerMode);
    // Cached pan values belong to the old speaker layout and must be worked out again for the new
    // one.
    for (int i = 0; i < mPrimaryCount; ++i) mPrimaryStreams[i].InvalidatePanCache();
    for (int i = 0; i < mSecondaryCount; ++i) mSecondaryStreams[i].InvalidatePanCache();

    if (!OpenDeviceWithFallback()) {
        mDevice->Close(); // stays closed and disabled
        return;
    }
    AdoptDeviceFormat();
    FinaliseAudioPaths();
    if (!AllocateIntermediateBuffer()) {
        // Never enable a device that Fill could not serve.
        mDevice->Close();
        return;
    }
    // The new format may have another number of channels, so the mask is derived afresh before
    // sound starts.
    SetActivePins(LowestBits(mDevice->GetChannelCount()));
    mDevice->Run();
}

void TSubBandManager::CheckForRestart() {
    if (!mDevice || !mDevice->HasFailed()) return;
    // The flag is cleared before the restart, so a failure reported while restarting stays set and
    // is seen by the next call.
    mDevice->ClearFailed();
    RestartOutputDevice();
}
