/*
 * Turns the bytes a client sends into events and builds the frames the server sends back. Both
 * reading entry points go through _frame, which takes one whole frame and returns the bytes it
 * used, or 0 when it must wait or has stopped. Bytes left over wait in `pending` and are parsed
 * again from the frame's first byte once more have come. The state of a fragmented message
 * outlives a call, so its parts may arrive in separate reads. Any breach goes through _fail, which
 * queues a FAIL event behind the events already found and ends reading for good.
 */
#include "server/net/web_socket_frames.h"

#include <algorithm>
#include <cstring>

namespace kovrat::server {

namespace {

// XORs `size` bytes with the frame's key, the key's phase starting at the first byte.
void unmask(char *data, qsizetype size, const unsigned char key[4]) {
    // The key is laid out byte by byte in memory order, so the word XOR gives the same result on
    // any byte order. Eight is a multiple of four, so the key's phase is the same at the start of
    // each word.
    std::uint64_t wide = 0;
    for (int i = 0; i < 8; ++i) reinterpret_cast<unsigned char *>(&wide)[i] = key[i % 4];
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        word ^= wide;
        std::memcpy(data + i, &word, 8);
    }
    // `i` is a multiple of 8 here, so i % 4 goes on in phase: of 13 bytes the loop above takes 0
    // to 7, and bytes 8 to 12 use key bytes 0, 1, 2, 3, 0.
    for (; i < size; ++i) data[i] = char(data[i] ^ char(key[i % 4]));
}

}  // namespace

void WebSocketFrames::read(const char *data, qsizetype size, std::vector<Event> &events) {
    if (done) return;
    pending.append(data, size);
    _read_pending(events);
}

void WebSocketFrames::read_in_place(char *data, qsizetype size, std::vector<Event> &events) {
    if (done) return;
    if (!pending.isEmpty()) {
        // The start of a frame waits from an earlier read: the frames go on from there.
        pending.append(data, size);
        // Frames parsed from `pending` are never borrowed, because that buffer is shifted or
        // reused as soon as the loop ends.
        _read_pending(events);
        return;
    }
    qsizetype at = 0;
    while (!done && at < size) {
        const qsizetype used = _frame(data + at, size - at, true, events);
        if (used == 0) break;
        at += used;
    }
    // These bytes are still masked as they came, since _frame unmasks nothing until the frame is
    // whole.
    if (!done && at < size) pending.append(data + at, size - at);
}

void WebSocketFrames::_read_pending(std::vector<Event> &events) {
    while (!done && consumed < pending.size()) {
        const qsizetype used = _frame(pending.data() + consumed, pending.size() - consumed, false, events);
        if (used == 0) break;
        consumed += used;
    }
    // `consumed` only advances while frames are taken, so many small frames cost one shift at the
    // end instead of one each. After a failure both values are 0 and this branch applies.
    if (consumed == pending.size()) {
        pending.resize(0);
        consumed = 0;
    } else if (consumed > 0) {
        pending.remove(0, consumed);
        consumed = 0;
    }
}

// Clearing `pending` can free the very bytes _frame is working on, so _frame must return right
// after calling this and not touch its data again.
void WebSocketFrames::_fail(std::vector<Event> &events, int code) {
    Event event;
    event.kind = Event::FAIL;
    event.code = code;
    events.push_back(std::move(event));
    done = true;
    pending.clear();
    consumed = 0;
    message.clear();
}

qsizetype WebSocketFrames::_frame(char *data, qsizetype available, bool borrow, std::vector<Event> &events) {
    if (done) return 0;
    const auto *at = reinterpret_cast<const unsigned char *>(data);
    if (available < 2) return 0;
    const bool fin = (at[0] & 0x80) != 0;
    const int opcode = at[0] & 0x0F;
    const bool masked = (at[1] & 0x80) != 0;
    // No extension was agreed, so no reserved bit may be set.
    if ((at[0] & 0x70) != 0 || !masked) {
        _fail(events, CLOSE_PROTOCOL_ERROR);
        return 0;
    }
    const bool control = (opcode & 0x8) != 0;
    if (opcode != CONTINUATION && opcode != TEXT && opcode != BINARY && opcode != CLOSE && opcode != PING &&
        opcode != PONG) {
        _fail(events, CLOSE_PROTOCOL_ERROR);
        return 0;
    }
    qsizetype header = 2;
    quint64 length = at[1] & 0x7F;
    // Values 126 and 127 announce a longer big-endian length. A second byte of 0xFE (mask bit and
    // 126) followed by 0x01 0x2C gives 256 + 44 = 300, with a header of 4 bytes.
    if (length == 126) {
        if (available < 4) return 0;
        length = (quint64(at[2]) << 8) | at[3];
        header = 4;
    } else if (length == 127) {
        if (available < 10) return 0;
        length = 0;
        for (int i = 2; i < 10; ++i) length = (length << 8) | at[i];
        header = 10;
        if (length >> 63) {
            _fail(events, CLOSE_PROTOCOL_ERROR);
            return 0;
        }
    }
    // A control frame may stand between the fragments of a message, so it has to be whole in
    // itself and short.
    if (control && (!fin || length > quint64(MAX_CONTROL_PAYLOAD))) {
        _fail(events, CLOSE_PROTOCOL_ERROR);
        return 0;
    }
    // Judged on the header: the payload of a frame past the limit is never waited for.
    if (length > quint64(max_frame)) {
        _fail(events, CLOSE_TOO_BIG);
        return 0;
    }
    if (!control) {
        // A continuation needs a message already begun, and a text or binary frame needs none
        // open. Otherwise fragments of two messages would be joined.
        if (opcode == CONTINUATION ? !in_message : in_message) {
            _fail(events, CLOSE_PROTOCOL_ERROR);
            return 0;
        }
        // The sum is tested before the payload arrives: with a limit of 1000 and 900 bytes joined,
        // a frame declaring 200 fails at once.
        const quint64 joined = quint64(in_message ? message.size() : 0) + length;
        if (joined > quint64(max_message)) {
            _fail(events, CLOSE_TOO_BIG);
            return 0;
        }
    }
    // This must come before unmasking: a partial frame is parsed again later, and bytes unmasked
    // twice would be masked again.
    if (available < header + 4 + qsizetype(length)) return 0;
    unsigned char key[4];
    std::memcpy(key, at + header, 4);
    char *payload = data + header + 4;
    const qsizetype size = qsizetype(length);
    const qsizetype used = header + 4 + size;
    unmask(payload, size, key);

    if (control) {
        Event event;
        const QByteArray body(payload, size);
        if (opcode == CLOSE) {
            event.kind = Event::CLOSE;
            // An empty close body is legal and reports this code, while a single byte cannot hold
            // a code and fails. Bytes 0x03 0xE8 read as 1000.
            event.code = CLOSE_NO_STATUS;
            if (size == 1) {
                _fail(events, CLOSE_PROTOCOL_ERROR);
                return 0;
            }
            if (size >= 2) {
                event.code = (int(static_cast<unsigned char>(body[0])) << 8) | static_cast<unsigned char>(body[1]);
                if (!valid_close_code(event.code)) {
                    _fail(events, CLOSE_PROTOCOL_ERROR);
                    return 0;
                }
                if (!valid_utf8(body.constData() + 2, size - 2)) {
                    _fail(events, CLOSE_BAD_DATA);
                    return 0;
                }
                event.payload = body.mid(2);
            }
            events.push_back(std::move(event));
            done = true;  // nothing after the peer's close frame is read
            return used;
        }
        event.kind = opcode == PING ? Event::PING : Event::PONG;
        event.payload = body;
        events.push_back(std::move(event));
        return used;
    }

    if (fin && !in_message) {
        // A whole message in one frame, the usual case: no joining buffer.
        Event event;
        event.kind = Event::MESSAGE;
        event.text = opcode == TEXT;
        if (event.text && !valid_utf8(payload, size)) {
            _fail(events, CLOSE_BAD_DATA);
            return 0;
        }
        event.payload = borrow ? QByteArray::fromRawData(payload, size) : QByteArray(payload, size);
        events.push_back(std::move(event));
        return used;
    }
    // Only the first fragment names the type, so it is remembered for the message that the later
    // continuations complete.
    if (!in_message) {
        in_message = true;
        message_text = opcode == TEXT;
        message.clear();
    }
    message.append(payload, size);
    if (!fin) return used;
    in_message = false;
    Event event;
    event.kind = Event::MESSAGE;
    event.text = message_text;
    event.payload = std::move(message);
    message = QByteArray();
    // UTF-8 is checked on the joined message only, because a character may be split between two
    // fragments.
    if (event.text && !valid_utf8(event.payload.constData(), event.payload.size())) {
        _fail(events, CLOSE_BAD_DATA);
        return 0;
    }
    events.push_back(std::move(event));
    return used;
}

// Picks the shortest length form and leaves the mask bit clear. For 300 bytes it writes 126, 1, 44
// after the opcode byte and returns 4.
qsizetype WebSocketFrames::frame_header(char header[10], Opcode opcode, qsizetype size) {
    qsizetype header_size = 2;
    header[0] = char(0x80 | opcode);
    if (size < 126) {
        header[1] = char(size);
    } else if (size < 65536) {
        header[1] = char(126);
        header[2] = char((size >> 8) & 0xFF);
        header[3] = char(size & 0xFF);
        header_size = 4;
    } else {
        header[1] = char(127);
        for (int i = 0; i < 8; ++i) header[2 + i] = char((quint64(size) >> (56 - 8 * i)) & 0xFF);
        header_size = 10;
    }
    return header_size;
}

void WebSocketFrames::append_frame(QByteArray &out, Opcode opcode, const char *payload, qsizetype size) {
    char header[10];
    const qsizetype header_size = frame_header(header, opcode, size);
    out.reserve(out.size() + header_size + size);
    out.append(header, header_size);
    out.append(payload, size);
}

// At most 123 bytes of reason fit. With a 200-byte reason of two-byte characters, byte 123 is the
// second half of one, so `keep` drops to 122.
QByteArray WebSocketFrames::close_payload(int code, const QByteArray &reason) {
    QByteArray out;
    out.append(char((code >> 8) & 0xFF));
    out.append(char(code & 0xFF));
    // The reason is cut on a character boundary to what a control frame holds beside the code.
    qsizetype keep = std::min<qsizetype>(reason.size(), MAX_CONTROL_PAYLOAD - 2);
    while (keep > 0 && keep < reason.size() && (static_cast<unsigned char>(reason[keep]) & 0xC0) == 0x80) keep -= 1;
    out.append(reason.constData(), keep);
    return out;
}

// 1005 is refused because it only reports a missing code locally, so CLOSE_NO_STATUS from the
// reader always means an empty close body.
bool WebSocketFrames::valid_close_code(int code) {
    if (code >= 3000 && code <= 4999) return true;
    switch (code) {
    case 1000: case 1001: case 1002: case 1003: case 1007: case 1008: case 1009: case 1010: case 1011:
        return true;
    default:
        return false;
    }
}

bool WebSocketFrames::valid_utf8(const char *data, qsizetype size) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        // ASCII runs, eight bytes at a time.
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            i += 1;
            continue;
        }
        // `low` and `high` bound only the first byte after the lead, which is enough to rule out
        // overlong forms, surrogates and values too large. ED A0 80 fails because A0 is above 9F,
        // while E2 82 AC passes as one character of three bytes.
        int extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out, as they could only start overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
        } else {
            return false;
        }
        // i + extra is the index of the character's last byte, so this check has to precede the
        // reads below.
        if (i + extra >= size) return false;  // cut short
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (int k = 2; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        }
        i += 1 + extra;
    }
    return true;
}

}  // namespace kovrat::server
