/*
 * Looks up the text of a system error code in a fixed table and hands it out with a line end,
 * either in the caller's buffer or in a new block. Such a block comes from LocalAlloc, which uses
 * the C heap, so it must go back through LocalFree.
 */
#include "Platform/Win32/Win32FormatMessage.h"

#include "Platform/Win32/Win32Error.h"

#include <cstdlib>
#include <cstring>

namespace {

struct TSystemMessage {
    DWORD code;
    const char* text;
};

const TSystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
};

const char* FindSystemMessage(DWORD code) {
    for (const TSystemMessage& message : kSystemMessages)
        if (message.code == code) return message.text;
    return nullptr;
}

} // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
    const char* text = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? FindSystemMessage(messageId) : nullptr;
    if (!text || !buffer) {
        SetLastError(text ? ERROR_INVALID_PARAMETER : ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // The terminator is not counted: "Access is denied." has 17 characters, so the result is 19
    // and the buffer needs 20 bytes.
    size_t length = std::strlen(text) + 2; // with "\r\n"
    char* target = buffer;
    // Here buffer is really the address of a pointer, and size is not looked at.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        target = static_cast<char*>(LocalAlloc(0, length + 1));
        if (!target) return 0;
        *reinterpret_cast<char**>(buffer) = target;
    } else if (size < length + 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(target, text, length - 2);
    // Three bytes, so that the terminator is copied too.
    std::memcpy(target + length - 2, "\r\n", 3);
    return DWORD(length);
}

// The block is zero-filled. A request for 0 bytes still gets one byte, so null means failure.
HLOCAL LocalAlloc(UINT, size_t bytes) { return std::calloc(1, bytes ? bytes : 1); }

HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}
