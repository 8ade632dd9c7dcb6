// Client frames from the outside, as the game socket's reader takes them: however the bytes are cut into reads,
// the reader reports the same messages and control frames; no message is past the limit, no text message is
// bad UTF-8, and nothing is reported after a failure or a close.
#include "fuzz_support.h"

#include "server/net/web_socket_frames.h"

#include <algorithm>
#include <vector>

using namespace kovrat;
using server::WebSocketFrames;

namespace {

constexpr qint64 LIMIT = 4096;

std::vector<WebSocketFrames::Event> read_in_pieces(const QByteArray &bytes, qsizetype piece) {
    WebSocketFrames reader(LIMIT, LIMIT);
    std::vector<WebSocketFrames::Event> events;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.read(bytes.constData() + at, std::min(piece, bytes.size() - at), events);
    }
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const qsizetype piece = qsizetype(data[0] % 17) + 1;
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    const std::vector<WebSocketFrames::Event> whole = read_in_pieces(bytes, bytes.size() + 1);
    const std::vector<WebSocketFrames::Event> cut = read_in_pieces(bytes, piece);
    fuzz::require(whole.size() == cut.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const WebSocketFrames::Event &event = whole[i];
        fuzz::require(event.kind == cut[i].kind && event.payload == cut[i].payload && event.code == cut[i].code &&
                      event.text == cut[i].text);
        const bool last = i + 1 == whole.size();
        if (event.kind == WebSocketFrames::Event::FAIL || event.kind == WebSocketFrames::Event::CLOSE) fuzz::require(last);
        if (event.kind == WebSocketFrames::Event::MESSAGE) {
            fuzz::require(event.payload.size() <= LIMIT);
            if (event.text) fuzz::require(WebSocketFrames::valid_utf8(event.payload.constData(), event.payload.size()));
        } else if (event.kind != WebSocketFrames::Event::FAIL) {
            fuzz::require(event.payload.size() <= WebSocketFrames::MAX_CONTROL_PAYLOAD);
        }
    }
    // A frame the server writes, masked as a client would, reads back as the same payload.
    QByteArray frame;
    WebSocketFrames::append_frame(frame, WebSocketFrames::BINARY, bytes.left(LIMIT));
    const qsizetype header = frame.size() - std::min<qsizetype>(bytes.size(), LIMIT);
    QByteArray masked = frame.left(header);
    masked[1] = char(masked[1] | 0x80);
    const char key[4] = {0x5A, 0x01, char(0xC3), 0x7E};
    masked.append(key, 4);
    for (qsizetype i = header; i < frame.size(); ++i) masked.append(char(frame[i] ^ key[(i - header) % 4]));
    const std::vector<WebSocketFrames::Event> back = read_in_pieces(masked, piece);
    fuzz::require(back.size() == 1 && back[0].kind == WebSocketFrames::Event::MESSAGE &&
                  back[0].payload == bytes.left(LIMIT));
    return 0;
}
