#pragma once
// Captures of the two debug streams while the capture lives:
//   TDebugCapture          - the formatted debug output and its copies
//   TDebuggerOutputCapture - everything written to the debugger output
#include <string>

#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"

// What a capture has gathered, and whether a piece of text is in it.
class TCapturedText {
public:
    const std::string& Text() const { return mText; }
    bool Has(const std::string& piece) const { return mText.find(piece) != std::string::npos; }

    std::string mText;
};

class TDebugCapture : public TCapturedText, public TFormatDebugCopy {
public:
    TDebugCapture() { GetFormatDebugCopies().AddCopy(this); }
    ~TDebugCapture() override { GetFormatDebugCopies().RemoveCopy(this); }
    void OutputFDString(const char* text) override { mText += text; }
};

class TDebuggerOutputCapture : public TCapturedText {
public:
    TDebuggerOutputCapture() : mHandle(Win32AddDebugOutputHook([this](const char* text) { mText += text; })) {}
    ~TDebuggerOutputCapture() { Win32RemoveDebugOutputHook(mHandle); }
    TDebuggerOutputCapture(const TDebuggerOutputCapture&) = delete;
    TDebuggerOutputCapture& operator=(const TDebuggerOutputCapture&) = delete;

private:
    int mHandle;
};
