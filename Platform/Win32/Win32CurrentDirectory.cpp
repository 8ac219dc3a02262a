/*
 * Reports the process's working directory under a Windows-style name: getcwd supplies the host
 * path, WindowsForm rewrites it, and the result is copied out only if it fits with its terminator.
 */
#include "Platform/Win32/Win32CurrentDirectory.h"

#include "Platform/Win32/Win32Error.h"
#include "Platform/Win32/Win32Path.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The host directory in Windows form: under drive C's root it becomes "C:\...".
std::string WindowsForm(const std::string& host) {
    std::string root = Win32GetDriveRoot('C');
    std::string out;
    if (root == "/") {
        out = "C:" + host;
    } else if (host.compare(0, root.size(), root) == 0 && (host.size() == root.size() || host[root.size()] == '/')) {
        // With root "/data/c", "/data/c/maps" becomes "C:/maps" here, while "/data/c2" is refused
        // because no slash follows the root.
        out = "C:" + host.substr(root.size());
        // The root itself leaves only "C:", which needs the slash to name the root directory.
        if (out.size() == 2) out += '/';
    } else {
        out = host;
    }
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

} // namespace

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    char host[4096];
    if (!::getcwd(host, sizeof host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    std::string name = WindowsForm(host);
    if (!buffer || bufferLength < name.size() + 1) return static_cast<DWORD>(name.size() + 1);
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<DWORD>(name.size());
}
