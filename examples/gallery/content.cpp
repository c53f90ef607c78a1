/*
 * Decides, through one switch, whether the backend texts, counts, prices and added chat lines the
 * pages show are the stock ones or their multilingual counterparts. The switch is a static flag
 * that every lookup reads each time it is called. It must therefore be set before a page builds
 * its screen: a label already made keeps the text it got. Texts are swapped by exact match against
 * a table keyed by the stock string, prices by product id, and counts by a threshold. Each table
 * is built once, on its first use.
 */
#include "content.h"

#include <QHash>

namespace tarsio::gallery {

namespace {

// A function-local static is initialised on first call, so the flag is ready even when it is read
// from another file's static initialiser.
bool& multilingual() {
    static bool on = false;
    return on;
}

// Each stock text and what a real show sends in its place (tools/show-server/timelines/
// multilingual.json carries the same).
const QHash<QString, QString>& counterparts() {
    // Keys must match the stock text character for character, punctuation included. A stock text
    // that differs by a single character finds no entry and is shown unchanged.
    static const QHash<QString, QString> table = {
        {QStringLiteral("Runner Lite"),
         QString::fromUtf8("Ultralight Trail Runner Pro with Carbon Plate, Recycled Knit Upper and "
                           "Reflective Heel Tab, Navy 42")},
        {QStringLiteral("Court Classic leather sneaker, white"),
         QString::fromUtf8("รองเท้าผ้าใบวิ่งเทรลน้ำหนักเบา พื้นยางกันลื่นพิเศษ สำหรับทุกสภาพถนนและทางวิบาก")},
        {QStringLiteral("Trail Grip"),
         QString::fromUtf8("超輕量越野跑鞋，碳纖維中底，回收針織鞋面，夜間反光設計")},
        {QStringLiteral("10% off any sneaker in the show"),
         QString::fromUtf8("Diskon 15% untuk semua sepatu lari selama siaran langsung, minimal "
                           "belanja Rp250.000, berlaku untuk pengguna baru dan lama")},
        {QStringLiteral("Free delivery on orders from ฿1,000"),
         QString::fromUtf8(
             "全場跑鞋八五折，直播期間限定，每位用戶限用一次，不可與其他優惠同時使用")},
        {QStringLiteral("A pair of trail socks with any Trail Grip"),
         QString::fromUtf8("တိုက်ရိုက်ထုတ်လွှင့်နေစဉ် ပြေးဖိနပ်အားလုံး ၁၅ ရာခိုင်နှုန်း လျှော့စျေး")},
        {QStringLiteral("Free shipping on everything tonight. Use code LIVE50 at checkout!"),
         QString::fromUtf8("ယနေ့ည ရှိုးတွင် အထူးလက်ဆောင်များ ရယူနိုင်ပါသည်။ မေးခွန်းများကို ဖြေဆိုပြီး ဘောက်ချာ ရယူပါ။")},
        {QStringLiteral("Free shipping on every order tonight only"),
         QString::fromUtf8("ตอบควิซให้ถูกเพื่อลุ้นรับบัตรกำนัล! Jawab kuis untuk memenangkan voucher! "
                           "ဘောက်ချာ ရယူရန် မေးခွန်းကို ဖြေပါ။")},
        {QStringLiteral("Autumn Sale Live with Ploy"),
         QString::fromUtf8("Spring Sneaker Drop: รองเท้าวิ่งลดราคาพิเศษ, 超輕量越野跑鞋 and more")},
        {QStringLiteral("Love the green one!"),
         QString::fromUtf8("สวัสดีค่ะ จากเชียงใหม่! รอดูรองเท้าวิ่งรุ่นใหม่อยู่เลย")},
        {QStringLiteral("Is it wool?"),
         QString::fromUtf8("Harga Trail Grip turun! Masih ada ukuran 43?")},
        {QStringLiteral("Yes, merino, and machine washable"),
         QString::fromUtf8("答對了！這雙鞋真的很輕 :) ကြည့်နေပါတယ်!")},
        {QStringLiteral("Mina"), QString::fromUtf8("มะลิ จากเชียงใหม่")},
        {QStringLiteral("Tom"), QString::fromUtf8("Niran Wongsawat-Phetchaburi")},
        {QStringLiteral("Join me at tonight's live show: the autumn collection, with a quiz and "
                        "vouchers to win!"),
         QString::fromUtf8(
             "มาดูไลฟ์สดคืนนี้กัน! Trail Runner Pro ลดราคาพิเศษ 40% พร้อมควิซลุ้นรับบัตรกำนัล ส่งฟรีทั่วประเทศ Free "
             "shipping on every order tonight, ของแถมสำหรับ 100 คนแรก")},
        {QStringLiteral("Which city hosts tonight's live show?"),
         QString::fromUtf8("รองเท้าคู่ไหนมีส่วนบนเป็นผ้าถัก และเหมาะกับการวิ่งระยะไกลในวันที่อากาศร้อนที่สุด?")},
        {QStringLiteral("Bangkok"), QString::fromUtf8("รองเท้าวิ่งเทรลน้ำหนักเบา พื้นยางกันลื่นพิเศษ สีกรมท่า")},
        {QStringLiteral("Chiang Mai"),
         QString::fromUtf8("รองเท้าวิ่งเทรลน้ำหนักเบา พื้นยางกันลื่นพิเศษ สีเทาอ่อน")},
        {QStringLiteral("Phuket"), QString::fromUtf8("รองเท้าวิ่งเทรลน้ำหนักเบา พื้นยางกันลื่นพิเศษ สีดำล้วน")},
        {QStringLiteral("Our designer sketched tonight's jacket on a train, then sewed the first "
                        "one by hand. Where is her studio?"),
         QString::fromUtf8("Đôi giày chạy địa hình nào trong buổi phát trực tiếp hôm nay có đế "
                           "carbon, thân dệt tái chế, miếng phản quang ở gót để chạy buổi tối an "
                           "toàn hơn vào mùa mưa và dây buộc nhanh?")},
        {QStringLiteral("In the old riverside exhibition hall at Pier Nine"),
         QString::fromUtf8("Giày chạy địa hình siêu nhẹ đế carbon màu xanh navy, dây phản quang, "
                           "lót êm và mũi giày chống va đập cho đường núi đá")},
        {QStringLiteral("Above the night market on Lantern Street"),
         QString::fromUtf8("Giày chạy địa hình siêu nhẹ đế carbon màu xám tro, dây phản quang, "
                           "lót êm và mũi giày chống va đập cho đường núi đá")},
        {QStringLiteral("Next to the ferry terminal"),
         QString::fromUtf8("Giày chạy địa hình siêu nhẹ đế carbon màu đen tuyền")},
    };
    return table;
}

}  // namespace

// Only texts looked up after this call follow the new setting.
void setMultilingualContent(bool on) { multilingual() = on; }

QString shown(const QString& stock) {
    // value() returns its second argument when the key is missing. So "Is it wool?" becomes its
    // counterpart, while a stock text with no entry comes back as itself.
    return multilingual() ? counterparts().value(stock, stock) : stock;
}

// The stock value only picks which of the two fixed counts is returned and is otherwise dropped. A
// stock 1200 gives 2,300,000,000; a stock 4500 gives 9,900,000,000.
std::int64_t shownCount(std::int64_t stock) {
    // Past what a 32-bit count holds, as the show server's timeline sends them.
    constexpr std::int64_t kViewers = 2'300'000'000;
    // kViewers passes the signed 32-bit limit of 2,147,483,647 but not the unsigned one of
    // 4,294,967,295; kLikes passes both.
    constexpr std::int64_t kLikes = 9'900'000'000;
    if (!multilingual()) return stock;
    return stock < 2000 ? kViewers : kLikes;
}

Prices shownPrices(const QString& productId, const Prices& stock) {
    if (!multilingual()) return stock;
    // Built on the first call made with multilingual content on. Each entry is symbol, price, then
    // discount, in whole currency units. A product id outside these three keeps its stock prices.
    // The largest value, 19,999,999,000, is held exactly by a double because it lies far below
    // 2^53.
    static const QHash<QString, Prices> prices = {
        {QStringLiteral("p-101"), {QStringLiteral("Rp"), 1'999'000'000, 999'000'000}},
        {QStringLiteral("p-102"), {QStringLiteral("Ks"), 299'999'000, 199'999'000}},
        {QStringLiteral("p-103"), {QString::fromUtf8("₫"), 19'999'999'000, 9'999'999'000}},
    };
    return prices.value(productId, stock);
}

std::vector<std::pair<QString, QString>> addedChatLines() {
    if (!multilingual()) return {};
    // Entries come back in this order. The third has a name ending in two newlines and a text of
    // "start", 300 newline characters and "end". The fourth has a name padded with two spaces on
    // each side. The last uses the same name that shown("Mina") returns, so it reads as a line
    // from that chatter.
    return {
        {QString::fromUtf8("ليلى"),
         QString::fromUtf8("مرحبا من دبي! هل يتوفر حذاء الجري باللون الأزرق الداكن بمقاس ٤٢؟ أريد "
                           "أن أطلبه الليلة قبل انتهاء العرض")},
        {QString::fromUtf8("נועה כהן"), QString::fromUtf8("יש משלוח חינם לישראל?")},
        {QStringLiteral("Lan\n\n"),
         QStringLiteral("start") + QString(300, QLatin1Char('\n')) + QStringLiteral("end")},
        {QStringLiteral("  Trần Thị Vy  "),
         QString::fromUtf8(
             "Áo này còn size M không shop?\n\n\n\nMình ở Hà Nội, ship mất mấy ngày vậy?")},
        {QString::fromUtf8("มะลิ จากเชียงใหม่"),
         QString::fromUtf8(
             "ติดตามร้านนี้มาตั้งแต่ไลฟ์แรกเลยค่ะ รองเท้าวิ่งเทรลรุ่นที่แล้วใส่วิ่งดอยสุเทพมาสามเดือน พื้นยังเกาะดีมาก "
             "อยากถามว่ารุ่นใหม่นี้หน้าเท้ากว้างขึ้นไหมคะ เพราะเท้าบานนิดหน่อย แล้วถ้าสั่งคืนนี้จะได้ของก่อนงานวิ่งเทรลที่ "
             "เชียงดาวสิ้นเดือนนี้ทันไหมคะ ขอบคุณมากค่ะ ฝากบอกพิธีกรด้วยว่าไลฟ์สนุกมาก ดูทุกอาทิตย์เลย")},
    };
}

}  // namespace tarsio::gallery
