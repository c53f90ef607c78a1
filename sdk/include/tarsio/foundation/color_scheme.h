#pragma once

#include <tarsio/foundation/color.h>

namespace tarsio {

// 45 named colours. `color(AppColor)` makes a new colour on every call.
enum class AppColor {
#define TARSIO_APP_COLOR(name, source) name,
#include <tarsio/foundation/color_scheme_table.h>
#undef TARSIO_APP_COLOR
};

// 124 named colour roles of the screens (quiz choice rows, timer, result banner, ...).
enum class ColorScheme {
#define TARSIO_ROLE(name, source) name,
#include <tarsio/foundation/color_scheme_table.h>
#undef TARSIO_ROLE
};

Color color(AppColor name);
// The four title roles that follow a text style answer that style's own colour.
Color color(ColorScheme role);

constexpr int appColorCount = 45;
constexpr int colorSchemeCount = 124;

}  // namespace tarsio
