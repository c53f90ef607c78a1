/*
 * Turns a list of spinner poses into looped keyframes. Times are fractions of the total duration,
 * rotations convert turns into radians, and stroke ends are taken from the pose lengths. The first
 * pose is repeated at the end to close the loop.
 */
#include "tarsio/uikit/loader_keyframes.h"

#include <cmath>

namespace tarsio {

QList<LoaderPose> loaderPoses() {
    return {
        {0.0, 0.0, 0.7},   {0.6, 0.5, 0.5},  {0.6, 1.0, 0.3},   {0.6, 1.5, 0.1},
        {0.2, 1.875, 0.1}, {0.2, 2.25, 0.3}, {0.2, 2.625, 0.5}, {0.2, 3.0, 0.7},
    };
}

LoaderKeyframes loaderKeyframes(const QList<LoaderPose>& poses) {
    LoaderKeyframes frames;
    for (const LoaderPose& pose : poses) frames.duration += pose.secondsSincePriorPose;
    // Empty input returns zero duration and no keys, because back and front below need at least
    // one element.
    if (poses.isEmpty()) return frames;
    double time = 0;
    for (const LoaderPose& pose : poses) {
        time += pose.secondsSincePriorPose;
        // For example, poses of 1 and 3 seconds give a duration of 4 and times of 0.25 and 1.0. A
        // total of zero puts every time at 0 instead of dividing by zero.
        frames.times.push_back(frames.duration > 0 ? time / frames.duration : 0.0);
        // A start of 0.5 turns becomes a rotation of pi.
        frames.rotations.push_back(pose.start * 2.0 * M_PI);
        frames.strokeEnds.push_back(pose.length);
    }
    // Close the loop on the first pose.
    frames.times.push_back(frames.times.back());
    frames.rotations.push_back(frames.rotations.front());
    frames.strokeEnds.push_back(frames.strokeEnds.front());
    return frames;
}

}  // namespace tarsio
