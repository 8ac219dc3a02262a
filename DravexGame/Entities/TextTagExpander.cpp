/*
 * Copies plain characters through and offers each tag's contents to the handlers in the order they
 * were added.
 */
#include "DravexGame/Entities/TextTagExpander.h"

bool TTextTagExpander::Expand(std::string& output, const char* text, void* context) const {
    for (const char* p = text; *p; ++p) {
        if (*p != mOpenChar) {
            output += *p;
            continue;
        }
        const char* start = p + 1;
        const char* end = start;
        while (*end && *end != mCloseChar) ++end;
        if (!*end) return false;
        bool accepted = false;
        for (const THandler& handler : mHandlers)
            if (handler(output, start, end, context)) {
                accepted = true;
                break;
            }
        if (!accepted) return false;
        // Stands on the closing character, which the loop's step then skips: in a[b]c, copying
        // resumes at c.
        p = end;
    }
    return true;
}
