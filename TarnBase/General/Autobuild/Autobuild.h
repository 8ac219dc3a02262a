#pragma once
// TAutobuild: how this library was built. The texts are fixed when the
// library is compiled (see Autobuild.cpp for the definitions a build passes
// in); each is copied into a buffer of its own on first use.
class TAutobuild {
public:
    // The source-control change number of the build.
    static const char* GetChangelist();
    // The machine that built the library.
    static const char* GetBuildServer();
    // The kind and configuration of the build: "DLL RELEASE".
    static const char* GetConfig();
    // The source-control branch: the path component after "//depot/" in the
    // version-control identification compiled into the library.
    static const char* GetBranch();
};

// The branch named by a version-control identification text: the path
// component after "//depot/", or "" when the text has none. Writes at most
// size - 1 characters and a terminator.
void AutobuildBranchFromId(const char* idText, char* branch, int size);
