#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace kovrat::server {

// The server's side of WebSocket framing on a byte stream: reads clients' frames (masked, as clients must send
// them) into whole messages and control frames, and writes the server's own (unmasked) frames.
// The reader takes whatever bytes arrived, any number of frames or part of one, and reports what they completed.
// A frame is judged on its header: a declared length past the limit fails before one byte of its payload is
// waited for. Fragments are joined into one message; control frames may come between them. A text message must
// be strict UTF-8. After a failure or a close frame the reader reads no more.
class WebSocketFrames {
public:
    enum Opcode : std::uint8_t { CONTINUATION = 0x0, TEXT = 0x1, BINARY = 0x2, CLOSE = 0x8, PING = 0x9, PONG = 0xA };
    // Close codes the reader fails with.
    static constexpr int CLOSE_NORMAL = 1000;
    static constexpr int CLOSE_PROTOCOL_ERROR = 1002;
    static constexpr int CLOSE_NO_STATUS = 1005;
    static constexpr int CLOSE_BAD_DATA = 1007;
    static constexpr int CLOSE_TOO_BIG = 1009;
    static constexpr int MAX_CONTROL_PAYLOAD = 125;

    struct Event {
        enum Kind : std::uint8_t { MESSAGE, PING, PONG, CLOSE, FAIL };
        Kind kind = MESSAGE;
        bool text = false;       // MESSAGE: a text message (else binary)
        QByteArray payload;      // MESSAGE, PING, PONG: the payload; CLOSE: the reason
        int code = 0;            // CLOSE: the peer's code (CLOSE_NO_STATUS without one); FAIL: the code to close with
    };

    // `max_frame`: the largest payload one frame may declare; `max_message`: the largest joined message.
    WebSocketFrames(qint64 max_frame, qint64 max_message) : max_frame(max_frame), max_message(max_message) {}

    // Reads `size` more bytes of the stream, appending each completed message or control frame to `events`.
    // Bytes of an unfinished frame are kept for the next call.
    void read(const char *data, qsizetype size, std::vector<Event> &events);
    // The same, working in the caller's buffer: frames are unmasked where they lie, and a message whole in one
    // frame is handed as a view into `data` (its payload shares the buffer, so it holds only until the buffer is
    // written again: copy what is kept). Only an unfinished frame's bytes are copied, to wait for the next call.
    void read_in_place(char *data, qsizetype size, std::vector<Event> &events);
    // Whether the reader stopped: it failed, or the peer's close frame came.
    bool stopped() const { return done; }
    // Bytes held for frames not whole yet.
    qsizetype buffered() const { return pending.size() - consumed; }

    // The header of one final, unmasked server frame of `size` payload bytes, written to `out`; its length.
    static qsizetype frame_header(char out[10], Opcode opcode, qsizetype size);
    // Appends one final, unmasked server frame to `out`.
    static void append_frame(QByteArray &out, Opcode opcode, const char *payload, qsizetype size);
    static void append_frame(QByteArray &out, Opcode opcode, const QByteArray &payload) {
        append_frame(out, opcode, payload.constData(), payload.size());
    }
    // The payload of a close frame: the code, then the reason cut to what a control frame holds.
    static QByteArray close_payload(int code, const QByteArray &reason);
    // Whether `size` bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
    static bool valid_utf8(const char *data, qsizetype size);
    // Whether a close frame may carry `code`.
    static bool valid_close_code(int code);

private:
    // Parses one frame from the `available` bytes at `at` (unmasking it there): the bytes it took, 0 when it is
    // not whole yet or the reader stopped. `borrow`: a single-frame message's payload is a view into `at`.
    qsizetype _frame(char *at, qsizetype available, bool borrow, std::vector<Event> &events);
    void _read_pending(std::vector<Event> &events);
    void _fail(std::vector<Event> &events, int code);

    const qint64 max_frame;
    const qint64 max_message;
    QByteArray pending;       // bytes not yet taken by a whole frame, from `consumed` on
    qsizetype consumed = 0;
    QByteArray message;       // the fragments of the message being joined
    bool in_message = false;
    bool message_text = false;
    bool done = false;
};

}  // namespace kovrat::server
