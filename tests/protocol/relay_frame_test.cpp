/*
 * Checks that relay frames survive being joined into one byte stream and taken off it again, and
 * that lobby details survive the way into a map and back. RelayFrame::take removes a whole frame
 * from the front of the buffer it is given, so repeated calls walk the stream. An empty map means
 * more bytes are needed, while an empty optional means the stream is broken.
 */
#include "protocol/relay_frame.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

TEST(RelayFrameTest, FramesRoundTripAndBrokenStreamsAreRefused) {
    QByteArray stream = RelayFrame::encode({{"op", "hello"}, {"id", 1}});
    stream += RelayFrame::encode({{"ev", "packet"}, {"bytes", QByteArray("\x00\x01", 2)}});
    // left() copies, so taking from the cut stream leaves the full one intact for the calls below.
    QByteArray partial = stream.left(stream.size() - 1);
    EXPECT_EQ(RelayFrame::take(partial)->value("op"), QVariant("hello"));
    EXPECT_TRUE(RelayFrame::take(partial)->isEmpty()) << "half a frame waits";
    EXPECT_EQ(RelayFrame::take(stream)->value("op"), QVariant("hello"));
    EXPECT_EQ(RelayFrame::take(stream)->value("bytes").toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_TRUE(stream.isEmpty());

    QByteArray huge("\xff\xff\xff\x7f", 4);
    EXPECT_FALSE(RelayFrame::take(huge)) << "a length past the cap breaks the stream";
    QByteArray not_a_map = QByteArray("\x01\x00\x00\x00", 4) + QByteArray(1, char(0x7f));
    EXPECT_FALSE(RelayFrame::take(not_a_map));
}

TEST(RelayFrameTest, LobbyDetailsRoundTrip) {
    LobbyDetails details;
    details.id = QStringLiteral("lobby");
    details.bucket = QStringLiteral("kovrat-v30");
    details.owner = QString(32, 'a');
    details.members = {QString(32, 'a'), QString(32, 'b')};
    details.max_members = 4;
    details.free_places = 2;
    details.attributes = {{"name", "Oda"}, {"size", 1}};
    details.voice = true;
    const std::optional<LobbyDetails> back = RelayFrame::to_details(RelayFrame::from_details(details));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->members, details.members);
    EXPECT_EQ(back->attributes, details.attributes);
    EXPECT_TRUE(back->voice);
}

}  // namespace
}  // namespace kovrat
