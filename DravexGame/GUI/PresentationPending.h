#pragma once
// The least of the player interaction, the game dialogs and the world map
// that the presentation effects of the scripts call until those are built:
// the final-countdown display and the two ways a video shows. Each keeps what it was asked so that tests see it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCNumberATNResource;
class TCTimerATNResource;
class TEntity;

// --- Videos ---

// The "CutSceneDialog" state's settings, given before it is pushed.
struct TCutSceneSettings {
    std::string mFileName;
    int32_t mSecondSetting = -1;
};
void SetCutSceneVideo(const std::string& fileName, int32_t secondSetting);
const TCutSceneSettings& GetCutSceneSettings();
// A windowed movie dialog opened on the controller under a name and shown.
struct TMovieWindow {
    std::string mFileName;
    int32_t mFlag;
    std::string mDialogName;
    bool mShown;
};
void OpenMovieWindow(const std::string& fileName, int32_t flag, const char* dialogName);
const std::vector<TMovieWindow>& GetMovieWindows();

// --- The final-countdown display ---

// Releases the stage number and timer shown before and keeps a reference
// to each of the new ones.
void SetFinalCountdown(TCNumberATNResource* stage, TCTimerATNResource* timer);
TCNumberATNResource* GetFinalCountdownStage();
TCTimerATNResource* GetFinalCountdownTimer();

// Everything above back to its start (references released).
void ResetPresentationPending();
