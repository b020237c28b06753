// Assembles the example demo's script from its scene files: each scene's four
// sections are copied, scene after scene in file-name order, into the one script,
// with a time-slot gate and a clock declared for each scene, and the fades into and
// out of each scene that its header asks for.
#pragma once

#include <string>
#include <vector>

struct ZEB_MergedScript {
    std::string text;                  // the whole script
    std::vector<std::string> pictures; // files the surfaces section names in double quotes
    std::vector<std::string> notes;    // warnings for the tool's standard error
    std::vector<int> sceneStarts;      // first pattern of each scene, in order (the soundtrack marks them)
    std::vector<bool> sceneCalm;       // per scene: "music calm", no kick and no bass under it
};

// bpm: the soundtrack's tempo, which fixes the length of a pattern (480 / bpm
// seconds). demoSeconds: the length of the demo. Returns 0, or 1 with a line on
// standard error naming the scene file (and line) at fault.
int MergeScenes(const std::vector<std::string>& sceneFiles, int bpm, double demoSeconds, ZEB_MergedScript* merged);

// The scene files (NN_name.txt) of a folder, sorted by file name.
std::vector<std::string> ListSceneFiles(const std::string& folder);
