// app/PathPicture.h — a picture of a game from above: the ground, the ball's whole path, the
// stars it used and the goals it took (--path-png FILE).
#pragma once
#include <set>
#include <string>
#include <vector>

#include "platform/core/Bounds.h"
#include "platform/core/Vector3.h"

class Engine;

class PathPicture {
public:
    // Notes what this frame shows: where the ball is, new stars, goals that just died.
    void Observe(Engine& engine);
    // Draws what was seen as a PNG file's bytes; false (with a message on stderr) when there is
    // nothing to draw.
    bool Draw(std::string& png) const;
    // Whether this build can draw at all (it needs the window backends' PNG writer).
    static bool CanDraw();

private:
    std::vector<Vector3> path;
    std::vector<Vector3> stars;
    std::vector<Vector3> goals;
    std::vector<Bounds> ground;
    std::set<unsigned long long> seenStars;
    std::set<unsigned long long> seenGoals;
    std::set<unsigned long long> seenGround;
};
