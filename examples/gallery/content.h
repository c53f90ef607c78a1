#pragma once

// The texts the pages show that a show's backend sends (product names, promo descriptions, chat
// lines, the pinned message, the share text, quiz questions and answers). Stock by default; with
// --content multilingual, the kind a real show brings, the same as the show server's
// timelines/multilingual.json: long names, Thai, Burmese, Chinese, Indonesian, Vietnamese, Arabic
// and Hebrew texts, prices of the markets the library is for, counts in the billions, and chat
// lines of blank lines.

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace tarsio::gallery {

// Whether the pages show the multilingual content; off until set.
void setMultilingualContent(bool on);

// `stock` as the page shows it: itself, or its multilingual counterpart when that content is on
// (a text without one stays as it is).
QString shown(const QString& stock);

// A count (viewers, likes) as the page shows it: itself, or one in the billions.
std::int64_t shownCount(std::int64_t stock);

// A product's currency and prices as the page shows them: the stock ones, or the long prices of
// rupiah, kyat and dong for the product of that id.
struct Prices {
    QString symbol;
    double price = 0;
    double discount = 0;
};
Prices shownPrices(const QString& productId, const Prices& stock);

// Chat lines (name, text) a real show adds to a conversation: right-to-left ones, lines of blank
// lines and spaces, and last a line of Thai longer than the chat's list is tall; none with the
// stock content.
std::vector<std::pair<QString, QString>> addedChatLines();

}  // namespace tarsio::gallery
