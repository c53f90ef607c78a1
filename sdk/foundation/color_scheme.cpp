/*
 * Maps app colour names and colour scheme roles to colours by expanding one table header into
 * switch cases. A value that matches no case gets the platform's clear colour.
 */
#include <tarsio/foundation/color_scheme.h>

#include <tarsio/foundation/brand_style.h>

#include <string_view>

namespace tarsio {

namespace {
// Lets table entries write hex text that is parsed by Color::fromHexString's rules.
Color hex(std::string_view text) { return Color::fromHexString(text); }
}  // namespace

Color color(AppColor name) {
    switch (name) {
#define TARSIO_APP_COLOR(name, source) \
    case AppColor::name:               \
        return source;
#include <tarsio/foundation/color_scheme_table.h>
#undef TARSIO_APP_COLOR
    }
    return Color::platformClear();
}

Color color(ColorScheme role) {
    switch (role) {
#define TARSIO_ROLE(name, source) \
    case ColorScheme::name:       \
        return source;
#include <tarsio/foundation/color_scheme_table.h>
#undef TARSIO_ROLE
    }
    return Color::platformClear();
}

}  // namespace tarsio
