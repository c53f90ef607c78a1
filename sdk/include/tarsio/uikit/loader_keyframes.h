#pragma once

#include <QList>

#include <vector>

namespace tarsio {

// One pose of the loader spinner's cycle.
struct LoaderPose {
    double secondsSincePriorPose = 0;
    double start = 0;   // rotation, in turns
    double length = 0;  // visible fraction of the circle (the stroke end)
    bool operator==(const LoaderPose&) const = default;
};

// The spinner's two looping keyframe tracks, built from the poses: one cycle of `duration`
// seconds, key times in 0...1, the stroke end and the rotation (radians) at each key time. The
// last key repeats the first values so that the loop shows no jump.
struct LoaderKeyframes {
    double duration = 0;
    std::vector<double> times;
    std::vector<double> strokeEnds;
    std::vector<double> rotations;
};

// The eight poses of one cycle, a new list on every call.
QList<LoaderPose> loaderPoses();
LoaderKeyframes loaderKeyframes(const QList<LoaderPose>& poses);

}  // namespace tarsio
