#pragma once

#include <QColor>

#include <optional>
#include <string_view>

namespace tarsio {

// The library's colour: double-precision red, green, blue and alpha, normally 0...1. Components
// may leave that range (a darkened colour keeps a negative component, as in an extended colour
// space); `toQColor` clamps them for drawing. Converts implicitly to QColor so that views can
// take it wherever Qt wants a colour.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    constexpr Color() = default;
    constexpr Color(double r, double g, double b, double a = 1) : red(r), green(g), blue(b), alpha(a) {}

    // Opaque colour from 0-255 components. Components outside 0-255 are a programming error
    // (asserted in debug builds: "Invalid red component" and so on).
    static Color fromRGB(int red, int green, int blue);
    // Opaque colour from an integer 0xRRGGBB (the top byte is ignored).
    static Color fromHex(unsigned int rgb);
    // Colour from hexadecimal text: trims white space and line breaks, skips one leading "#",
    // reads an unsigned 32-bit hexadecimal number (optional "0x" prefix, digits up to the first
    // other character; too large reads as all ones; no digit reads as 0) and takes red, green and
    // blue from bits 16-23, 8-15 and 0-7, alpha 1. No text gives opaque black. Never fails: the
    // text may come from the server.
    static Color fromHexString(std::optional<std::string_view> text);
    static Color fromHexString(const QString& text);
    static Color fromHexString(const char* text) {
        return text ? fromHexString(std::optional<std::string_view>(text)) : platformBlack();
    }
    static Color fromQColor(const QColor& color);

    // Red, green and blue each raised by percentage/100, capped at 1.0 (no lower bound), alpha
    // kept. `lighter` takes the absolute value of the percentage, `darker` its negated absolute.
    Color adjust(double percentage = 30) const;
    Color lighter(double percentage = 30) const;
    Color darker(double percentage = 30) const;

    // Components as 0-255 integers (rounded), for comparisons and drawing.
    int red255() const;
    int green255() const;
    int blue255() const;

    QColor toQColor() const;
    operator QColor() const { return toQColor(); }  // NOLINT: a colour is usable as a QColor

    bool operator==(const Color&) const = default;

    // The platform's own white, black and clear colours (not the palette's `white()`).
    static constexpr Color platformWhite() { return {1, 1, 1, 1}; }
    static constexpr Color platformBlack() { return {0, 0, 0, 1}; }
    static constexpr Color platformClear() { return {0, 0, 0, 0}; }
};

// The library's palette: each function answers a new opaque colour.
namespace palette {
Color primary();
Color buttonSecondary();
Color buttonGhostSecondary();
Color withdrawalStatusReady();
Color formSelectedGender();
Color liveButtonAnswered();
Color liveResultStatusExtraLife();
Color liveSurveyAnswered();
Color liveSurveyChoice();
Color secondary();
Color buttonPrimary();
Color buttonGhostPrimaryPressed();
Color buttonGhostSecondaryPressed();
Color tertiary();
Color buttonLiveShare();
Color buttonJoinGame();
Color heart();
Color highlight();
Color leaderboardNumber();
Color warning();
Color dark();
Color darkGray();
Color lightBlue();
Color withdrawalStatusDisabled();
Color formGender();
Color liveResultStatusWatchOnly();
Color medGray();
Color gray();
Color extraLifeInviteFriends();
Color blueGray();
Color lightGray();
Color liveButtonDisabled();
Color liveButtonOther();
Color liveButtonChoice();
Color whiteGray();
Color white();
Color buttonGhostPrimary();
Color standbyHeartRefill();
Color buttonLoginPhone();
Color buttonPrimaryPressed();
Color buttonSecondaryPressed();
Color buttonLiveSharePressed();
Color liveSurveyMajor();
Color liveSurveyMinor();
Color lastManWinnerMoneyPrize();
Color leaderboardTopNumber();
Color standbyShowRankMoney();
Color liveAppLink();
Color leaderboardUserName();
Color withdrawalStatusRejected();
Color liveButtonWrong();
Color liveButtonCorrect();
Color liveButtonExtraLife();
Color liveResultStatusWrong();
Color liveResultStatusCorrect();
Color liveResultStatusTimesUp();
Color buttonLoginPhonePressed();

// The brand colour, 0xDD5260.
Color zenaroPink();
}  // namespace palette

}  // namespace tarsio
