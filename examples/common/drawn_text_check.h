#pragma once

// The check of a screen's drawn text that the gallery makes on each page it captures and the demo
// on each stage it saves, so that both hold every screen to one standard. It reads the views as
// they stand (frames, fonts, the lines each text view shows) and answers each fault as a value:
//
//     for (const DrawnTextFault& fault : drawnTextFaults(window))
//         report(fault.description);
//
// What it finds:
// - a view laid out for another phone's width: one that crosses a side of the screen (and is cut
//   there), or starts at its left side and stops short of the right one with more than 85 % of the
//   width covered (a view as wide as the screen is a whole screen, which may slide across it);
// - a one-line label whose text lies under a later sibling that paints (a fill or a text);
// - a text set in another family than the system font's (a face not installed falls back);
// - a text cut by the bottom of the screen (a list's lines excepted, and all of a screen whose
//   scenery is a list running on below it);
// - a text cut through (platform::cutTexts): a line its box or a view around it cuts, or a text
//   whose last shown line stops before its end without "…";
// - a row out of sight in a list that holds all its rows (one that does not scroll, or whose rows
//   take no more than its height);
// - a line of a library label whose letters do not stand where its alignment puts them in its box
//   (across, and the block of lines down);
// - a label whose measure at its own width is not its text's (a size kept from another width grows
//   a box around it and pushes what follows out of place).

#include <QString>

#include <vector>

class QWidget;

namespace tarsio::examples {

struct DrawnTextFault {
    enum class Kind {
        otherWidth,
        covered,
        otherFamily,
        cutByBottom,
        cutThrough,
        rowOutOfSight,
        misplaced,
        staleMeasure,
    };
    Kind kind;
    const QWidget* view = nullptr;  // the view at fault, under the screen checked
    QString description;            // what is wrong, in a sentence: the text "…" is cut by …
};

// What a screen's scenery allows.
struct DrawnTextScenery {
    // The screen shows a list that runs on below it, whose last row the bottom edge cuts as a
    // scrolled list's would: no text is held to the bottom of the screen.
    bool listRunsOn = false;
};

// Every fault of the text drawn on `screen` (a phone window), in the order of the checks above.
[[nodiscard]] std::vector<DrawnTextFault> drawnTextFaults(const QWidget& screen,
                                                          DrawnTextScenery scenery = {});

}  // namespace tarsio::examples
