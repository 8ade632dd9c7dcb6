#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class Canvas;

// The picture a player shares after a match: brand, outcome, score, team names and a line with format,
// length and match kind on a dark card of 1080 x 600. It only draws, on any canvas (the recording one in
// tests); `render` draws it offscreen into an image. Every text is drawn as plain glyphs: nothing of a
// journal entry can reach a rich-text path.
class ResultShareCard {
public:
    static constexpr int WIDTH = 1080;
    static constexpr int HEIGHT = 600;

    // The JournalEntry of the finished match ("red", "blue", "size", "seconds", "source"); empty draws nothing.
    QVariantMap entry;

    void draw(Canvas &canvas) const;
    // The card at 1080 x 600 (transparent when the entry is empty).
    QImage render() const;

    // The info line: "%dv%d  ·  %02d:%02d  ·  %s".
    static QString info_line(const QVariantMap &entry);
    // The outcome word in capitals by the general rule (a dotted i becomes a plain I).
    static QString outcome_word(const QVariantMap &entry);
    // The host name of the game's public web address, a setting of the build.
    static QString web_address();
};

}  // namespace kovrat
