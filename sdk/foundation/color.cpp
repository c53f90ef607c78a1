/*
 * Builds colours whose components are doubles meant to lie in 0 to 1, from integer RGB, packed hex
 * numbers, hex text or a QColor, and converts them back. Hex text is trimmed, loses one leading
 * '#', and is scanned the way a text scanner reads numbers, so malformed text still yields a
 * colour rather than an error. lighter and darker shift the RGB components by the same step and
 * can leave them outside 0 to 1. The integer and QColor conversions clamp them back. The palette
 * namespace gives each name a fixed RGB value through a macro.
 */
#include <tarsio/foundation/color.h>

#include <QString>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <string>

namespace tarsio {

// Components must be 0 to 255; this is checked only by assert, so the check runs only in builds
// where assertions are enabled.
Color Color::fromRGB(int red, int green, int blue) {
    assert(red >= 0 && red <= 255 && "Invalid red component");
    assert(green >= 0 && green <= 255 && "Invalid green component");
    assert(blue >= 0 && blue <= 255 && "Invalid blue component");
    return {red / 255.0, green / 255.0, blue / 255.0, 1.0};
}

// Reads the low 24 bits as 0xRRGGBB, drops any higher bits, and sets alpha to 1. For example,
// 0x3366FF gives red 51/255 = 0.2, green 102/255 = 0.4 and blue 1.0.
Color Color::fromHex(unsigned int rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
}

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns the digit value 0 to 15, or -1 for anything else, which scanHex uses as its stop signal.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads an unsigned 32-bit hexadecimal number the way a text scanner does: optional "0x",
// digits up to the first other character, saturating at all ones, 0 when there is no digit.
std::uint32_t scanHex(std::string_view text) {
    // The "0x" prefix is skipped only when a hex digit follows it. With "0xg", scanning starts at
    // the first character, reads the digit 0 and stops at 'x'.
    std::size_t i = 0;
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        hexDigit(text[2]) >= 0) {
        i = 2;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;  // keeps the arithmetic bounded while the digits run on
        }
    }
    // "1FF" gives 0x1FF. "123456789" needs more than 32 bits and gives 0xFFFFFFFF, which fromHex
    // turns into white because only the low 24 bits count.
    return overflow ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

}  // namespace

// A missing text gives platformBlack. Otherwise white space is trimmed from both ends and one '#'
// is removed, so " #FF8000 " gives red 1.0, green 128/255 and blue 0. Text with no leading digit,
// such as "#zz", scans to 0 and gives opaque black.
Color Color::fromHexString(std::optional<std::string_view> text) {
    if (!text) return platformBlack();
    std::string_view s = *text;
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '#') s.remove_prefix(1);
    return fromHex(scanHex(s));
}

Color Color::fromHexString(const QString& text) {
    // Non-ASCII white space (a no-break space) trims like the platform's set; anything else
    // non-ASCII simply stops the digits.
    const std::string utf8 = text.trimmed().toStdString();
    // The optional view points into utf8, which stays alive until the call returns.
    return fromHexString(std::optional<std::string_view>(utf8));
}

// toRgb first converts any colour spec, such as HSV, so the F accessors read real RGB components.
Color Color::fromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

// Adds percentage / 100 to each RGB component and caps the result at 1 only; alpha is untouched.
// For example, 20 on a red of 0.9 gives 1.0, while -20 on 0.1 gives -0.1, which stays until red255
// or toQColor clamps it.
Color Color::adjust(double percentage) const {
    const double step = percentage / 100.0;
    return {std::min(red + step, 1.0), std::min(green + step, 1.0), std::min(blue + step, 1.0),
            alpha};
}

// Both take the absolute value, so the argument's sign never reverses the direction: darker(-10)
// and darker(10) both subtract 0.1.
Color Color::lighter(double percentage) const { return adjust(std::abs(percentage)); }
Color Color::darker(double percentage) const { return adjust(-std::abs(percentage)); }

namespace {
// Clamps first, then rounds to the nearest integer. For example, 0.5 gives lround(127.5) = 128,
// and -0.1 gives 0.
int to255(double component) {
    return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}
}  // namespace

int Color::red255() const { return to255(red); }
int Color::green255() const { return to255(green); }
int Color::blue255() const { return to255(blue); }

// Each component is clamped because adjust can push values outside 0 to 1.
QColor Color::toQColor() const {
    return QColor::fromRgbF(static_cast<float>(std::clamp(red, 0.0, 1.0)),
                            static_cast<float>(std::clamp(green, 0.0, 1.0)),
                            static_cast<float>(std::clamp(blue, 0.0, 1.0)),
                            static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

namespace palette {

// Each entry defines a function that builds a new Color on every call; several names share the
// same RGB triple.
#define TARSIO_PALETTE(name, r, g, b) \
    Color name() { return Color::fromRGB(r, g, b); }

TARSIO_PALETTE(primary, 116, 110, 255)
TARSIO_PALETTE(buttonSecondary, 116, 110, 255)
TARSIO_PALETTE(buttonGhostSecondary, 116, 110, 255)
TARSIO_PALETTE(withdrawalStatusReady, 116, 110, 255)
TARSIO_PALETTE(formSelectedGender, 116, 110, 255)
TARSIO_PALETTE(liveButtonAnswered, 116, 110, 255)
TARSIO_PALETTE(liveResultStatusExtraLife, 116, 110, 255)
TARSIO_PALETTE(liveSurveyAnswered, 116, 110, 255)
TARSIO_PALETTE(liveSurveyChoice, 116, 110, 255)
TARSIO_PALETTE(secondary, 255, 74, 83)
TARSIO_PALETTE(buttonPrimary, 255, 74, 83)
TARSIO_PALETTE(buttonGhostPrimaryPressed, 255, 74, 83)
TARSIO_PALETTE(buttonGhostSecondaryPressed, 255, 74, 83)
TARSIO_PALETTE(tertiary, 0, 167, 255)
TARSIO_PALETTE(buttonLiveShare, 0, 167, 255)
TARSIO_PALETTE(buttonJoinGame, 0, 167, 255)
TARSIO_PALETTE(heart, 255, 76, 116)
TARSIO_PALETTE(highlight, 29, 221, 126)
TARSIO_PALETTE(leaderboardNumber, 29, 221, 126)
TARSIO_PALETTE(warning, 255, 165, 61)
TARSIO_PALETTE(dark, 63, 65, 82)
TARSIO_PALETTE(darkGray, 81, 85, 121)
TARSIO_PALETTE(lightBlue, 148, 175, 211)
TARSIO_PALETTE(withdrawalStatusDisabled, 148, 175, 211)
TARSIO_PALETTE(formGender, 148, 175, 211)
TARSIO_PALETTE(liveResultStatusWatchOnly, 148, 175, 211)
TARSIO_PALETTE(medGray, 178, 179, 186)
TARSIO_PALETTE(gray, 182, 197, 217)
TARSIO_PALETTE(extraLifeInviteFriends, 182, 197, 217)
TARSIO_PALETTE(blueGray, 204, 214, 229)
TARSIO_PALETTE(lightGray, 231, 236, 243)
TARSIO_PALETTE(liveButtonDisabled, 231, 236, 243)
TARSIO_PALETTE(liveButtonOther, 231, 236, 243)
TARSIO_PALETTE(liveButtonChoice, 231, 236, 243)
TARSIO_PALETTE(whiteGray, 247, 249, 252)
TARSIO_PALETTE(white, 255, 255, 255)
TARSIO_PALETTE(buttonGhostPrimary, 255, 255, 255)
TARSIO_PALETTE(standbyHeartRefill, 255, 255, 255)
TARSIO_PALETTE(buttonLoginPhone, 255, 255, 255)
TARSIO_PALETTE(buttonPrimaryPressed, 255, 94, 102)
TARSIO_PALETTE(buttonSecondaryPressed, 132, 126, 255)
TARSIO_PALETTE(buttonLiveSharePressed, 34, 179, 255)
TARSIO_PALETTE(liveSurveyMajor, 198, 195, 255)
TARSIO_PALETTE(liveSurveyMinor, 165, 212, 255)
TARSIO_PALETTE(lastManWinnerMoneyPrize, 252, 242, 5)
TARSIO_PALETTE(leaderboardTopNumber, 10, 162, 255)
TARSIO_PALETTE(standbyShowRankMoney, 14, 8, 46)
TARSIO_PALETTE(liveAppLink, 14, 8, 46)
TARSIO_PALETTE(leaderboardUserName, 14, 8, 46)
TARSIO_PALETTE(withdrawalStatusRejected, 207, 156, 162)
TARSIO_PALETTE(liveButtonWrong, 255, 182, 182)
TARSIO_PALETTE(liveButtonCorrect, 115, 250, 160)
TARSIO_PALETTE(liveButtonExtraLife, 192, 189, 255)
TARSIO_PALETTE(liveResultStatusWrong, 206, 62, 62)
TARSIO_PALETTE(liveResultStatusCorrect, 91, 216, 133)
TARSIO_PALETTE(liveResultStatusTimesUp, 255, 187, 60)
TARSIO_PALETTE(buttonLoginPhonePressed, 236, 100, 65)

#undef TARSIO_PALETTE

Color zenaroPink() { return Color::fromHex(0xDD5260); }

}  // namespace palette

}  // namespace tarsio
