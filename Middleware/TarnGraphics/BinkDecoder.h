#pragma once
// TBinkDecoder: plays one movie at a time as a dynamic task, a frame a pass.
// Headless no movie file is decoded: every movie lasts a set number of
// frames (SetMovieLength), its frame texture is one blank texture, and the
// task finishes when the movie has run its frames. What was asked is
// written to the graphics log.
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/Maths/Rectangle.h"

#include <string>

class TBinkDecoder : public TDynamicTask {
    DECLARE_CLASS_ID(TBinkDecoder)

public:
    explicit TBinkDecoder(TDynamicTaskManager& manager);

    void Initialise();
    void Uninitialise();
    void SetUseBinkTiming(bool use) { mUseBinkTiming = use; }
    void SetSoundEnable(bool enable) { mSoundEnable = enable; }
    // A repeating movie starts again after its last frame; else the task
    // finishes there.
    void SetRepeat(bool repeat) { mRepeat = repeat; }
    bool GetRepeat() const { return mRepeat; }
    bool IsInitialised() const { return mFrameTexture != nullptr; }
    // One line about the movie and its frame.
    std::string GetDebugText() const;

    // Starts the movie; false for an empty name (nothing plays then).
    bool PlayMovie(const char* fileName);
    void KillMovie();
    // One frame of the playing movie; the task finishes after the last.
    void Process() override;

    bool IsPlaying() const { return mPlaying; }
    bool IsMovieFinished() const { return !mPlaying; }
    const std::string& GetMovieName() const { return mMovie; }
    int GetFrame() const { return mFrame; }
    // The texture the current frame is drawn into; null before Initialise.
    TTexture* GetRenderedMovieFrame() const { return mFrameTexture; }
    TRectangle GetFrameUVRect() const { return TRectangle(0.0f, 1.0f, 0.0f, 1.0f); }

    // Whether decoders made from now on decode on threads of their own
    // (headless there are none: the wish is recorded).
    static void SetCreateThreads(bool create);
    static bool GetCreateThreads();

    // The frames every movie lasts (at least 1); 3 at first.
    static void SetMovieLength(int frames);
    static int GetMovieLength();

    void Restart() override { TDynamicTask::Restart(); }

protected:
    ~TBinkDecoder() override;

private:
    TTexture* mFrameTexture = nullptr;
    std::string mMovie;
    int mFrame = 0;
    bool mPlaying = false;
    bool mUseBinkTiming = true;
    bool mSoundEnable = true;
    bool mRepeat = false;
};
