#pragma once
// Animation sets (".as"): a bank of stored animations read from a text file
// of the project's own, one animation a line:
//   <name> [<seconds> [<flags, hex> [<parameter text>...]]]
// The seconds default to 1 and the flags to 0; the rest of the line is the
// animation's parameter text. Blank lines and lines starting with '#' are
// skipped.
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/TextResource.h"

class TAnimationSet : public TTextGraphicsResource {
public:
    static TResourceFactory* mFactory;
    TResourceFactory* GetFactory() override { return mFactory; }

    TError LoadAscii(TFileObj* file) override;
    // Fills the bank from text in the file format.
    void ReadText(const std::string& text);

    TStoredAnimation* FindAnimation(uint32_t id) const { return mBank.Find(id); }
    TStoredAnimation* AddAnimation(const char* name, float duration, uint32_t flags = 0, const char* text = "") {
        return mBank.Add(name, duration, flags, text);
    }

private:
    TStoredAnimationBank mBank;
};
