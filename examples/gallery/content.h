#pragma once

// The texts the pages show that a show's backend sends (product names, promo descriptions, chat
// lines, the pinned message, the share text, quiz questions and answers). Stock by default; with
// --content multilingual, the kind a real show brings, the same as the show server's
// timelines/multilingual.json: long names, Thai, Burmese, Chinese and Indonesian texts.

#include <QString>

namespace tarsio::gallery {

// Whether the pages show the multilingual content; off until set.
void setMultilingualContent(bool on);

// `stock` as the page shows it: itself, or its multilingual counterpart when that content is on
// (a text without one stays as it is).
QString shown(const QString& stock);

}  // namespace tarsio::gallery
