/*
 * Plays a movie by counting: PlayMovie zeroes the frame, each Process call adds one, and reaching
 * the length shared by all decoders either rewinds or finishes the task. Playback never touches
 * the texture, which Initialise creates and Uninitialise releases.
 */
#include "Middleware/TarnGraphics/BinkDecoder.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TBinkDecoder)
IMPLEMENT_CLASS_DERIVATION_1(TBinkDecoder, TDynamicTask, "Middleware/TarnGraphics/BinkDecoder.h")

namespace {
int g_MovieLength = 3;
bool g_CreateThreads = true;
constexpr int kFrameSize = 64;
} // namespace

TBinkDecoder::TBinkDecoder(TDynamicTaskManager& manager) : TDynamicTask(manager) {}

TBinkDecoder::~TBinkDecoder() { Uninitialise(); }

void TBinkDecoder::Initialise() {
    if (!mFrameTexture) mFrameTexture = TTextureUtils::CreateBlank(kFrameSize, kFrameSize);
    TGraphicsLog::Get().Record("TBinkDecoder::Initialise", {}, 0, this);
}

void TBinkDecoder::Uninitialise() {
    KillMovie();
    // Clearing the pointer after the release lets the destructor run this again after an explicit
    // call without dropping the reference twice.
    if (mFrameTexture) mFrameTexture->ReleaseRef();
    mFrameTexture = nullptr;
}

bool TBinkDecoder::PlayMovie(const char* fileName) {
    // A null or empty name also stops a movie already playing, with no KillMovie record.
    mMovie = fileName ? fileName : "";
    mFrame = 0;
    mPlaying = !mMovie.empty();
    TGraphicsLog::Get().Record("TBinkDecoder::PlayMovie", {mPlaying ? 1.0f : 0.0f}, 0, this);
    return mPlaying;
}

// Does not finish the task; later Process calls just return.
void TBinkDecoder::KillMovie() {
    if (mPlaying) TGraphicsLog::Get().Record("TBinkDecoder::KillMovie", {float(mFrame)}, 0, this);
    mPlaying = false;
}

void TBinkDecoder::Process() {
    if (!mPlaying) return;
    ++mFrame;
    // At length 3 a repeating movie shows 0, 1, 2, 0. Testing >= also catches a length lowered
    // mid-movie.
    if (mFrame >= g_MovieLength) {
        if (mRepeat) {
            mFrame = 0;
            return;
        }
        mPlaying = false;
        SetFinished();
    }
}

std::string TBinkDecoder::GetDebugText() const {
    if (!mPlaying) return "no movie";
    return mMovie + " frame " + std::to_string(mFrame) + "/" + std::to_string(g_MovieLength);
}

void TBinkDecoder::SetMovieLength(int frames) { g_MovieLength = frames > 0 ? frames : 1; }
int TBinkDecoder::GetMovieLength() { return g_MovieLength; }

void TBinkDecoder::SetCreateThreads(bool create) {
    g_CreateThreads = create;
    TGraphicsLog::Get().Record("TBinkDecoder::SetCreateThreads", {create ? 1.0f : 0.0f});
}
bool TBinkDecoder::GetCreateThreads() { return g_CreateThreads; }
