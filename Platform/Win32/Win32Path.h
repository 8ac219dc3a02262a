#pragma once
// Turning the Windows paths the system uses into paths of the host file
// system. Data files and lists name files with backslashes, drive letters and
// another letter case than the disk; every file call of the stand-in passes
// its path through Win32ResolvePath so that such names find their files.
#include <cstddef>
#include <string>

// Returns the host path for a Windows path:
// - backslashes become "/";
// - a drive prefix "X:" is replaced by the drive's configured root (see
//   Win32SetDriveRoot), so "C:\Data" lands below that root;
// - each component that exists with another letter case is replaced by the
//   name on disk: the exact name when it exists, else the first of the
//   case-insensitive matches in byte order, so the choice is the same on every
//   machine. Components that do not exist (yet) are kept as written.
// "." and ".." are kept; empty components collapse; a trailing separator stays.
std::string Win32ResolvePath(const char* path);
// The same; when the returned path was looked at itself and exists, its
// status (stat, following links) is stored in *info and *found set, so that
// the caller need not look again. Either pointer may be null.
// Directory listings read for names of another case are kept and reused
// while the directory's modification time stays the same.
struct stat;
std::string Win32ResolvePath(const char* path, struct stat* info, bool* found);

// The host path of a Windows path with every component as written, without
// looking at the disk: what Win32ResolvePath answers when the path exists
// exactly so. Empty when the path does not end in a name (".", ".." or
// nothing).
std::string Win32ExactHostPath(const char* path);

// Maps drive letter `drive` (either case) to the host directory `root`. A
// null root removes the mapping. Unmapped drives use the default root: the
// environment variable DRAVEX_DRIVE_<letter> (e.g. DRAVEX_DRIVE_C), else
// DRAVEX_DRIVE_ROOT, else "/".
void Win32SetDriveRoot(char drive, const char* root);

// The host directory a drive letter maps to (ends without a separator unless
// it is "/").
std::string Win32GetDriveRoot(char drive);

// Windows wildcard match of one name against a pattern ("*" any run, "?" one
// character), without regard to case. "*.*" matches every name, as on Windows.
bool Win32MatchWildcard(const char* pattern, const char* name);

// The C run time's absolute-path function: `relative` made absolute against
// the current directory, "." and ".." components folded, separators written
// as "/". A drive prefix is kept as written. Returns absolute (allocating
// with malloc when it is null), or null when the result does not fit in
// maxLength bytes including its terminator.
char* _fullpath(char* absolute, const char* relative, size_t maxLength);
