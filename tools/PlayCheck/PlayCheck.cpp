// PlayCheck: the random play and continuation checks' runs of the game.
//
//   PlayCheck play <data dir> <level> [--seed S] [--frames N]
//             [--branch F1,F2,...] [--branch-frames K] [--out PREFIX]
//             [--replay MOVES] [--moves-out FILE] [--aimed 1] [--scene 1]
//   PlayCheck load <data dir> <save> --seed S --frames K --moves MOVES --out DIGEST
//   PlayCheck compare <digest A> <digest B>
//
// play plays the level for N frames with the moves of the random player of
// seed S (or the moves of a file it wrote, with --replay), printing every
// move. At each branch frame it saves as PlayCheck_<level>_<S>_<i> (with
// --scene 1, the scene branches, PlayCheck_<level>_<S>_scene_<i>) through the
// game's save request and writes PREFIX.<i>.digestA and PREFIX.<i>.moves
// for the K frames after. load is the second branch: it loads that save
// from the load screen in a new process and replays the branch's moves,
// writing its digest. compare prints the first difference of two digests.
//
// Every frame in play the run evaluates the invariants of the game's state
// (Invariants.h) and prints each breach as it is first seen
// ("invariant: <name> frame <f> entity <id>: <detail>").
//
// Exit codes: 0 the run played (or the digests agree); 1 bad arguments or
// the run did not play; 3 the game logged a fault; 4 the digests differ;
// 5 the run played with no fault but broke an invariant. A branch point the
// run could not reach for a cause that is no fault (the game refuses to save
// once its avatar has died; a replay's moves ended before the hold began)
// is printed as "note: ..." and leaves the code as it is.
#include "tools/PlayCheck/PlayDigest.h"
#include "tools/PlayCheck/PlayRun.h"
#include "tools/PlayCheck/RandomPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::vector<int> ParseFrames(const std::string& text) {
    std::vector<int> frames;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        frames.push_back(std::atoi(text.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return frames;
}

int Usage() {
    std::fprintf(stderr, "usage: PlayCheck play <data dir> <level> [--seed S] [--frames N] [--branch F1,F2]"
                         " [--branch-frames K] [--out PREFIX] [--replay MOVES] [--moves-out FILE] [--aimed 1]"
                         " [--scene 1]\n"
                         "       PlayCheck load <data dir> <save> --seed S --frames K --moves MOVES --out DIGEST\n"
                         "       PlayCheck compare <digest A> <digest B>\n");
    return 1;
}

int Compare(const std::string& a, const std::string& b) {
    const std::string difference = playcheck::FirstDigestDifference(a, b);
    if (difference.empty()) {
        std::printf("the digests agree\n");
        return 0;
    }
    std::printf("divergence: %s\n", difference.c_str());
    return 4;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string mode = argv[1];
    if (mode == "compare") return Compare(argv[2], argv[3]);
    if (mode != "play" && mode != "load") return Usage();
    playcheck::TRunOptions options;
    options.mDataDir = std::filesystem::absolute(argv[2]).string();
    (mode == "play" ? options.mLevel : options.mLoadSave) = argv[3];
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--seed")
            options.mSeed = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        else if (option == "--frames")
            options.mFrames = std::atoi(value.c_str());
        else if (option == "--branch")
            options.mBranchAt = ParseFrames(value);
        else if (option == "--branch-frames")
            options.mBranchFrames = std::atoi(value.c_str());
        else if (option == "--out")
            options.mOut = std::filesystem::absolute(value).string();
        else if (option == "--replay" || option == "--moves")
            options.mMovesIn = std::filesystem::absolute(value).string();
        else if (option == "--moves-out")
            options.mMovesOut = std::filesystem::absolute(value).string();
        else if (option == "--aimed")
            playcheck::SetAimedMoves(value != "0");
        else if (option == "--scene")
            options.mSceneBranches = value != "0";
        else
            return Usage();
    }
    if (mode == "load") options.mFrames = options.mBranchFrames = std::max(options.mFrames, 1);
    std::printf("PlayCheck %s %s seed %u frames %d\n", mode.c_str(), argv[3], options.mSeed, options.mFrames);
    std::fflush(stdout);
    const playcheck::TRunResult result = playcheck::RunGame(options);
    for (std::string fault : result.mFaults) {
        while (!fault.empty() && fault.back() == '\n') fault.pop_back();
        std::printf("fault: %s\n", fault.c_str());
    }
    std::printf("played %d frames\n", result.mPlayed);
    std::printf("invariants broken: %zu\n", result.mBreaches.size());
    if (!result.mNote.empty()) std::printf("note: %s\n", result.mNote.c_str());
    if (!result.mError.empty()) {
        std::printf("error: %s\n", result.mError.c_str());
        return 1;
    }
    if (!result.mFaults.empty()) return 3;
    return result.mBreaches.empty() ? 0 : 5;
}
