#pragma once

#include <QDateTime>

namespace tarsio {

// The present date (UTC), as the entry object reads it: session times, the show's start.
QDateTime currentDate();

}  // namespace tarsio
