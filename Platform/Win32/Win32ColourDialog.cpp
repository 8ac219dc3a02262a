/*
 * Answers ChooseColorA from a queue filled beforehand and logs the calls for later inspection. The
 * push functions append a colour or a cancel, and a dialog takes one entry from the front, so
 * answers are used in the order pushed. Queue, log and pending custom colour share one static
 * object, guarded by its mutex.
 */
#include "Platform/Win32/Win32ColourDialog.h"

#include <deque>
#include <mutex>
#include <optional>

namespace {

struct ColourScript {
    std::mutex lock;
    std::deque<std::optional<COLORREF>> answers;
    std::vector<Win32ColourDialogCall> log;
    int customIndex = -1;
    COLORREF customColour = 0;
};

ColourScript& Script() {
    static ColourScript script;
    return script;
}

} // namespace

BOOL ChooseColorA(LPCHOOSECOLORA choice) {
    if (!choice) return FALSE;
    ColourScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    Win32ColourDialogCall call;
    call.initial = choice->rgbResult;
    call.flags = choice->Flags;
    call.structSize = choice->lStructSize;
    call.customColours = choice->lpCustColors;
    std::optional<COLORREF> answer;
    // An empty queue leaves the answer unset, just as a queued std::nullopt does, so both end as a
    // cancel.
    if (!script.answers.empty()) {
        answer = script.answers.front();
        script.answers.pop_front();
    }
    call.confirmed = answer.has_value();
    // Logged before the cancel returns, so cancelled dialogs are recorded too.
    script.log.push_back(call);
    if (!answer) return FALSE;
    choice->rgbResult = *answer;
    if (script.customIndex >= 0 && script.customIndex < 16 && choice->lpCustColors)
        choice->lpCustColors[script.customIndex] = script.customColour;
    // Used up by one confirmed dialog; a cancelled one returns earlier and leaves it pending.
    script.customIndex = -1;
    return TRUE;
}

void Win32PushColourDialogAnswer(COLORREF colour) {
    std::lock_guard<std::mutex> guard(Script().lock);
    Script().answers.push_back(colour);
}

void Win32PushColourDialogCancel() {
    std::lock_guard<std::mutex> guard(Script().lock);
    Script().answers.push_back(std::nullopt);
}

void Win32SetColourDialogCustomColour(int index, COLORREF colour) {
    std::lock_guard<std::mutex> guard(Script().lock);
    Script().customIndex = index;
    Script().customColour = colour;
}

void Win32ClearColourDialogScript() {
    std::lock_guard<std::mutex> guard(Script().lock);
    Script().answers.clear();
    Script().log.clear();
    Script().customIndex = -1;
}

std::vector<Win32ColourDialogCall> Win32ColourDialogLog() {
    std::lock_guard<std::mutex> guard(Script().lock);
    return Script().log;
}
