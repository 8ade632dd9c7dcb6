/*
 * Checks the shareable result picture at three depths: the text helpers alone, the drawing
 * commands sent to a recording canvas, and the pixels of the rendered image. The same entry map
 * feeds them all, so wording, layout and colours can fail separately. The PNG step encodes the
 * image and decodes it again.
 */
#include "match/cards/result_share_card.h"

#include "engine/canvas/recording_canvas.h"
#include "engine/canvas/offscreen_canvas.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

QVariantMap entry(qint64 red, qint64 blue, qint64 size, qint64 seconds, const char *source) {
    return {{QStringLiteral("red"), red},
            {QStringLiteral("blue"), blue},
            {QStringLiteral("size"), size},
            {QStringLiteral("seconds"), seconds},
            {QStringLiteral("source"), QString::fromLatin1(source)}};
}

TEST(ResultShareCardTest, InfoLineAndOutcomeWord) {
    // 95 seconds are one minute and 35 seconds, both padded to two digits, and size 1 is written
    // as 1v1.
    EXPECT_EQ(ResultShareCard::info_line(entry(1, 0, 1, 95, "training")),
              QStringLiteral("1v1  ·  01:35  ·  BOT ANTRENMANI"));
    EXPECT_EQ(ResultShareCard::info_line(entry(0, 0, 3, 600, "online")), QStringLiteral("3v3  ·  10:00  ·  ONLINE MAÇ"));
    // Turkish capitals: the dotted i of "Galibiyet" keeps its dot.
    EXPECT_EQ(ResultShareCard::outcome_word(entry(2, 1, 1, 60, "training")), QStringLiteral("GALİBİYET"));
    EXPECT_EQ(ResultShareCard::outcome_word(entry(1, 2, 1, 60, "training")), QStringLiteral("MAĞLUBİYET"));
}

TEST(ResultShareCardTest, DrawsTheLayoutAndNothingForAnEmptyEntry) {
    ResultShareCard card;
    RecordingCanvas empty;
    // A card whose entry was never set must issue no commands at all, not even a background.
    card.draw(empty);
    EXPECT_TRUE(empty.commands().empty());

    card.entry = entry(12, 10, 2, 125, "online");
    RecordingCanvas canvas;
    card.draw(canvas);
    const QStringList texts = canvas.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("KOVRAT")));
    EXPECT_TRUE(texts.contains(QStringLiteral("12  :  10")));
    EXPECT_TRUE(texts.contains(QStringLiteral("KIRMIZI")));
    EXPECT_TRUE(texts.contains(QStringLiteral("MAVİ")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2v2  ·  02:05  ·  ONLINE MAÇ")));
    const auto circles = canvas.commands_of(CanvasCommand::Op::FillCircle);
    ASSERT_EQ(circles.size(), 2u);
    // The order matters: red is drawn first, on the left. Blue mirrors it across the 1080 wide
    // card, at 1080 - 232 = 848.
    EXPECT_EQ(circles[0].center, QPointF(232, 315));
    EXPECT_EQ(circles[1].center, QPointF(1080 - 232, 315));
    // Centred texts: the two-digit score stays centred across the card; the names centre under the discs.
    for (const CanvasCommand &text : canvas.commands_of(CanvasCommand::Op::DrawText)) {
        // For text commands the recorded point is the left end of the text, so half the measured
        // width is added to find its middle.
        const double middle = text.center.x() + canvas.text_width(text.text, text.font) / 2.0;
        // Other texts pass through this loop unchecked. A missing text would go unnoticed here,
        // which is why the contains checks above are needed.
        if (text.text == QStringLiteral("12  :  10")) {
            EXPECT_NEAR(middle, 540.0, 0.01);
            EXPECT_DOUBLE_EQ(text.center.y(), 350.0);
        } else if (text.text == QStringLiteral("KIRMIZI")) {
            EXPECT_NEAR(middle, 232.0, 0.01);
        } else if (text.text == QStringLiteral("MAVİ")) {
            EXPECT_NEAR(middle, 1080.0 - 232.0, 0.01);
        }
    }
}

TEST(ResultShareCardTest, RendersA1080By600PngWithItsKeyPixels) {
    ResultShareCard card;
    card.entry = entry(3, 1, 1, 95, "training");
    const QImage picture = card.render();
    ASSERT_EQ(picture.size(), QSize(1080, 600));
    // QColor built from a pixel value ignores alpha, so these lines compare red, green and blue
    // only. The points lie inside flat areas, away from blended edges.
    EXPECT_EQ(QColor(picture.pixel(5, 5)), QColor(0x07, 0x17, 0x25));       // background
    EXPECT_EQ(QColor(picture.pixel(20, 300)), QColor(0x24, 0x42, 0x50));    // frame
    EXPECT_EQ(QColor(picture.pixel(51, 70)), QColor(0xdd, 0xbf, 0x82));     // brand bar
    // This is 25 pixels above the disc's centre at (232, 315).
    EXPECT_EQ(QColor(picture.pixel(232, 290)), QColor(0xee, 0x59, 0x67));   // red disc
    EXPECT_EQ(QColor(picture.pixel(848, 290)), QColor(0x54, 0xaa, 0xf1));   // blue disc
    const QByteArray png = OffscreenCanvas::to_png(picture);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(1080, 600));
}

}  // namespace
}  // namespace kovrat
