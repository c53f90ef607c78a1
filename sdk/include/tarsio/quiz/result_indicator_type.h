#pragma once

// The kinds of the quiz's result banner, each with its title and background colour.

#include <tarsio/foundation/color.h>

#include <QString>

#include <optional>

namespace tarsio {

enum class ResultIndicatorType {
    correct,
    incorrect,
    missed,
    extraLife,
    disabled,
    timesUp,
    watchOnly,
    notAllowed,
    none,
    consensus,
    noneConsensus,
};

// The title shown for the kind: a localized text, except `none` (empty) and `consensus` (the
// message itself, or empty; never looked up).
QString getTitle(ResultIndicatorType type, const std::optional<QString>& message = std::nullopt);
// The banner's background; `none` is clear.
Color backgroundColor(ResultIndicatorType type);

}  // namespace tarsio
