/*
 * Turns console text into typed values and back. Executing a variable with arguments reaches a
 * SetCVar overload through SetValue, then prints what GetCVar returns. The setters assign only
 * after the text has passed their checks, so after a rejection the message comes first and the "is
 * now" line shows the old value.
 */
#include "TarnBase/General/ConsoleVar.h"

namespace {

typedef TCCmd::TText TText;

void Reject(const char* message) { TCCmd::Output(TText(message)); }

} // namespace

void SetCVar(TCVar<int>& variable, const TText& text) {
    int value;
    if (!text.ReadNextNumber(&value, nullptr, 0)) return Reject("Nein!");
    variable = value;
}

void SetCVar(TCVar<float>& variable, const TText& text) {
    float value;
    if (!text.ReadNextNumber(&value, nullptr, 0)) return Reject("Ooops.");
    variable = value;
}

// Unquoted text is taken as a character code from 0 to 255: 65 stores A, while 7 stores code 7 and
// not the digit, which needs '7'.
void SetCVar(TCVar<char>& variable, const TText& text) {
    if (text.GetCharacter(0) == '\'') {
        // A quoted character: 'x'. The length is checked before the third
        // character is looked at.
        if (text.GetLength() < 3 || text.GetCharacter(2) != '\'') return Reject("Ooops.");
        variable = text.GetCharacter(1);
        return;
    }
    int value;
    if (!text.ReadNextNumber(&value, nullptr, 0) || value < 0 || value > 255) return Reject("Ooops.");
    variable = static_cast<char>(value);
}

void SetCVar(TCVar<bool>& variable, const TText& text) {
    int value;
    if (text.ReadNextNumber(&value, nullptr, 0)) {
        // The cast turns negative numbers into large unsigned ones, so -1 fails the same test as
        // 2.
        if (static_cast<unsigned>(value) > 1) return Reject("It's only binary, damn you!");
        variable = value == 1;
    } else if (text.Compare("true", false) == 0) {
        variable = true;
    } else if (text.Compare("false", false) == 0) {
        variable = false;
    } else {
        Reject("WTF?!");
    }
}

// Alpha, red, green and blue, each read from where the previous number ended;
// anything after the fourth is ignored.
void SetCVar(TCVar<TPackColour>& variable, const TText& text) {
    int channels[4];
    int next = 0;
    for (int& channel : channels) {
        if (!text.ReadNextNumber(&channel, &next, next) || channel < 0 || channel > 255) return Reject("Nope.");
    }
    // Assigned only once all four numbers are valid, so a bad last one leaves the old colour
    // whole. The constructor takes alpha last: "255 10 20 30" becomes TPackColour(10, 20, 30,
    // 255).
    variable = TPackColour(channels[1], channels[2], channels[3], channels[0]);
}

TText GetCVar(const TCVar<int>& variable) {
    TText text;
    text.Append(variable.Value());
    return text;
}

TText GetCVar(const TCVar<float>& variable) {
    TText text;
    text.Append(variable.Value(), 5);
    return text;
}

TText GetCVar(const TCVar<char>& variable) {
    TText text;
    // A zero character gives empty text; 65 gives A, without quotes.
    if (variable.Value()) text.Append(variable.Value());
    return text;
}

TText GetCVar(const TCVar<bool>& variable) { return TText(variable.Value() ? "true" : "false"); }

TText GetCVar(const TCVar<TPackColour>& variable) {
    const TPackColour& colour = variable.Value();
    TText text;
    text.SPrintf("A:%d R:%d G:%d B:%d", colour.GetAlpha(), colour.GetRed(), colour.GetGreen(), colour.GetBlue());
    return text;
}
