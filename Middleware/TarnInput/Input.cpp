/*
 * Parses script lines into a list ordered by frame and, at each poll, plays the entries that have
 * come due. Mouse and key actions go straight to the devices, while typed lines, clicks, hovers
 * and points wait in lists until a Take call empties them. A frametime action swaps the running
 * performance counter for fixed steps. A rejected line leaves the list as it was.
 */
#include "Middleware/TarnInput/Input.h"

#include "Platform/Win32/windows.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

bool TInput::ms_FailInitialise = false;

// Thaws the performance counter if a frametime action left it frozen.
TInput::~TInput() { SetFrameTime(0.0f); }

void TInput::Poll() {
    ++mFrame;
    // The step comes before the script, so a frametime action on frame 5 first moves the counter
    // at frame 6.
    if (mFrameTicks > 0) Win32AdvancePerformanceCounter(mFrameTicks);
    while (mScriptAt < mScript.size() && mScript[mScriptAt].Frame <= mFrame) Play(mScript[mScriptAt++]);
    // The devices are polled after the script has played, so this frame's scripted input shows in
    // this frame's state.
    mKeyboard.Poll();
    mMouse.Poll();
}

void TInput::ResetStatus() {
    mKeyboard.ResetStatus();
    mMouse.ResetStatus();
}

namespace {

// A whole decimal integer, or false.
bool ToInt(const std::string& word, int& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    long number = std::strtol(word.c_str(), &end, 10);
    // A number too big for long is clamped by strtol to its limit, which the range check then
    // rejects.
    if (*end != '\0' || number < -1000000 || number > 1000000) return false;
    value = int(number);
    return true;
}

// A finite decimal number, or false.
bool ToFloat(const std::string& word, float& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    const float number = std::strtof(word.c_str(), &end);
    if (*end != '\0' || !std::isfinite(number)) return false;
    value = number;
    return true;
}

bool ToDown(const std::string& word, int& down) {
    if (word != "down" && word != "up") return false;
    down = word == "down";
    return true;
}

} // namespace

bool TInput::AddScriptLine(const std::string& line, std::string& error) {
    std::istringstream in(line);
    std::string frameWord, action;
    in >> frameWord;
    if (frameWord.empty() || frameWord[0] == '#') return true;
    TScripted entry{0, 0, 0, 0, std::string(), TPointAt{0, 0.0f, 0.0f, 0.0f}};
    if (!ToInt(frameWord, entry.Frame) || entry.Frame < 1) {
        error = "the line must start with a frame number from 1";
        return false;
    }
    // Poll stops at the first entry that is not yet due, so an earlier frame behind a later one
    // would play late. Equal frames are allowed and play in the order of their lines.
    if (!mScript.empty() && entry.Frame < mScript.back().Frame) {
        error = "frame " + frameWord + " comes before the frame of the line above";
        return false;
    }
    in >> action;
    std::string rest;
    // Blanks inside the text are kept for names and typed lines; those at both ends, and the
    // carriage return of a Windows line ending, are dropped.
    std::getline(in >> std::ws, rest);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
    std::istringstream words(rest);
    std::string a, b, extra;
    words >> a >> b >> extra;
    bool good = false;
    if (action == "move") {
        entry.Kind = 0;
        good = ToInt(a, entry.A) && ToInt(b, entry.B) && extra.empty();
    } else if (action == "wheel") {
        entry.Kind = 1;
        good = ToInt(a, entry.A) && b.empty();
    } else if (action == "button") {
        entry.Kind = 2;
        good = ToInt(a, entry.A) && entry.A >= 0 && entry.A < TMouse::NumButtons && ToDown(b, entry.B) && extra.empty();
    } else if (action == "key") {
        // The name may hold blanks: the last word is down or up.
        entry.Kind = 3;
        size_t blank = rest.find_last_of(' ');
        // "Right Shift down" splits at the last blank, index 11, into "Right Shift" and "down".
        // The search back from that blank also drops extra blanks between the two. An unknown name
        // gives key 0 and fails the line.
        good = blank != std::string::npos && ToDown(rest.substr(blank + 1), entry.B) &&
               (entry.A = TKeyboardBuffer::GetKeyFromName(rest.substr(0, rest.find_last_not_of(' ', blank) + 1))) != 0;
    } else if (action == "type" || action == "click" || action == "hover") {
        // The rest of the line, blanks and all, is the text or control name.
        entry.Kind = action == "type" ? 4 : action == "click" ? 5 : 7;
        entry.Text = rest;
        good = !rest.empty();
    } else if (action == "frametime") {
        entry.Kind = 8;
        float milliseconds = 0.0f;
        good = ToFloat(a, milliseconds) && milliseconds >= 0.0f && milliseconds <= 1000.0f && b.empty();
        // Kept as whole microseconds, since A is an int: 12.5 ms is stored as 12500, and Play
        // divides by 1000 again. Anything under 0.001 ms becomes 0, which means real time.
        entry.A = int(milliseconds * 1000.0f);
    } else if (action == "point") {
        entry.Kind = 6;
        int id = 0;
        std::string more;
        // One word is an entity ID, three are a world point. IDs must be above 0 because Entity 0
        // marks the point form.
        if (b.empty())
            good = ToInt(a, id) && id > 0;
        else
            good = ToFloat(a, entry.Point.X) && ToFloat(b, entry.Point.Y) && ToFloat(extra, entry.Point.Z) &&
                   !(words >> more);
        entry.Point.Entity = uint32_t(id);
    } else {
        error = "unknown action \"" + action + "\"";
        return false;
    }
    if (!good) {
        error = "bad arguments for \"" + action + "\": \"" + rest + "\"";
        return false;
    }
    mScript.push_back(entry);
    return true;
}

// The frame count and any fixed frame time carry on, so a line added later for a frame already
// past plays at the next poll.
void TInput::ClearScript() {
    mScript.clear();
    mScriptAt = 0;
}

void TInput::Play(const TScripted& action) {
    switch (action.Kind) {
    case 0: mMouse.ScriptMove(action.A, action.B, 0); break;
    // The script counts notches, the mouse counts wheel units, hence the factor.
    case 1: mMouse.ScriptMove(0, 0, action.A * mMouse.GetWheelNotch()); break;
    case 2: mMouse.ScriptButton(action.A, action.B != 0); break;
    case 3:
        if (action.B)
            mKeyboard.KeyDown(action.A);
        else
            mKeyboard.KeyUp(action.A);
        break;
    case 5: mClickedControls.push_back(action.Text); break;
    case 6: mPointTargets.push_back(action.Point); break;
    case 7: mHoveredControls.push_back(action.Text); break;
    case 8: SetFrameTime(float(action.A) / 1000.0f); break;
    default: mTypedLines.push_back(action.Text); break;
    }
}

// With a counter of 10,000,000 ticks a second, 12.5 ms gives a step of 125000 ticks. Zero time, a
// failed frequency query or a step that truncates to 0 all mean real time. Freeze is called only
// on going from real time to steps and thaw only on the way back, so the calls stay paired when
// one step size replaces another.
void TInput::SetFrameTime(float milliseconds) {
    LARGE_INTEGER frequency;
    int64_t ticks = 0;
    if (milliseconds > 0.0f && QueryPerformanceFrequency(&frequency))
        ticks = int64_t(double(milliseconds) * double(frequency.QuadPart) / 1000.0);
    if (ticks > 0 && mFrameTicks == 0) Win32FreezePerformanceCounter();
    if (ticks == 0 && mFrameTicks > 0) Win32ThawPerformanceCounter();
    mFrameTicks = ticks;
}

std::vector<std::string> TInput::TakeClickedControls() {
    std::vector<std::string> names;
    // The swap leaves the member list empty, so each click is handed out once.
    names.swap(mClickedControls);
    return names;
}

std::vector<TInput::TPointAt> TInput::TakePointTargets() {
    std::vector<TPointAt> targets;
    targets.swap(mPointTargets);
    return targets;
}

std::vector<std::string> TInput::TakeHoveredControls() {
    std::vector<std::string> names;
    names.swap(mHoveredControls);
    return names;
}

std::vector<std::string> TInput::TakeTypedLines() {
    std::vector<std::string> lines;
    lines.swap(mTypedLines);
    return lines;
}
