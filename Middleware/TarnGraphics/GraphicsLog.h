#pragma once
// The headless renderer draws nothing; every call that would reach the
// display is written here instead, in order, for tests to read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TGraphicsCall {
    std::string mName;             // "Class::Operation"
    std::vector<float> mArgs;      // the call's numbers, in argument order
    uint32_t mColour = 0;          // a packed colour the call carried, if any
    const void* mObject = nullptr; // the object drawn or set, if any
};

class TGraphicsLog {
public:
    // A headless game records every frame; past this many calls the older
    // half is dropped so that a long run does not grow without bound.
    static constexpr size_t MaxCalls = 65536;

    static TGraphicsLog& Get();

    void Record(std::string name, std::vector<float> args = {}, uint32_t colour = 0, const void* object = nullptr);
    const std::vector<TGraphicsCall>& GetCalls() const { return mCalls; }
    int Count(const std::string& name) const;
    // The last call of that name, or null.
    const TGraphicsCall* Last(const std::string& name) const;
    void Clear() { mCalls.clear(); }

private:
    std::vector<TGraphicsCall> mCalls;
};
