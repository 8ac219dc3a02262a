#pragma once
// While a character runs its own animation, the events its model fires are
// its own: the owner lookup of the animation callbacks asks that character
// first and searches every character of the world only when it is not the
// owner. Each animation model belongs to one character, so the answer is
// the same either way; the search alone grew with the world.
class TEntCharacter;

class TAnimationOwnerScope {
public:
    explicit TAnimationOwnerScope(TEntCharacter* character);
    ~TAnimationOwnerScope();
    TAnimationOwnerScope(const TAnimationOwnerScope&) = delete;
    TAnimationOwnerScope& operator=(const TAnimationOwnerScope&) = delete;

    // The character whose animation runs now, or null.
    static TEntCharacter* Current();

private:
    TEntCharacter* mPrevious;
};
