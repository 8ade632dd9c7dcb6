// Writes the fuzz targets' starting corpora from real records: a played match's snapshots and commands, a
// settings file, a match history, invite links, a bot table, sounds. Usage: kovrat_make_fuzz_seeds <folder>;
// each target's seeds go to <folder>/<target>/.
#include "core/base/config_document.h"
#include "core/records/room_invite.h"
#include "protocol/dedicated_wire.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "core/wire/json_reader.h"
#include "core/wire/json_writer.h"
#include "ogg_vorbis/ogg_vorbis_encoder.h"
#include "online/peer/packet_codec.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

#include <cmath>
#include <cstdio>

using namespace kovrat;

namespace {

// main() sets this before it calls the writers, since seed() builds each path from it.
QString root;

// Creates the target's folder on demand and truncates the file, so a second run replaces seeds of
// the same name and leaves other files in the folder alone.
void seed(const char *target, const QString &name, const QByteArray &bytes) {
    const QString folder = root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

// QJsonDocument holds only an object or an array at its top level, so the value must be a map or a
// list; a bare number or string would give empty bytes.
QByteArray json(const QVariant &value) {
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

// Plays a two-player match in which only red gets commands, and saves its snapshot at ticks 300,
// 600 and 900.
void match_seeds() {
    MatchSimulation simulation;
    simulation.add_player(QStringLiteral("red"), 0);
    simulation.add_player(QStringLiteral("blue"), 1);
    QVariantList commands;
    for (qint64 tick = 1; tick <= 900; ++tick) {
        // At 0.05 radians a tick the direction makes a full turn in about 126 ticks, so the 900
        // ticks cover every heading about seven times.
        const double angle = tick * 0.05;
        // The flag is true for the first 20 ticks of each 90, such as 90 to 109. The optional
        // number is present only on multiples of 120: 1 at tick 120, 2 at 240, up to 7 at 840.
        const QVariantMap command = InputCommand::make(tick, Vec2(float(std::cos(angle)), float(std::sin(angle))),
                                                       angle, tick % 90 < 20, tick % 120 == 0 ? std::optional<qint64>(tick / 120) : std::nullopt);
        simulation.command(QStringLiteral("red"), command);
        // fuzz_input_command plays at most the first 64 commands of a list, so more would only
        // make the seed larger.
        if (commands.size() < 64) {
            commands.append(command);
        }
        simulation.step();
        if (tick % 300 == 0) {
            // Snapshots travel as ordered JSON text, which keeps the actors' order and carries vectors.
            seed("snapshot", QStringLiteral("tick-%1.json").arg(tick), JsonWriter::write(simulation.snapshot(), JsonLimits::document()).value());
        }
    }
    seed("input_command", QStringLiteral("commands.json"), json(commands));
}

void record_seeds() {
    ConfigDocument settings;
    settings.set_value(QStringLiteral("settings"), QStringLiteral("nickname"), QStringLiteral("Oyuncu"));
    settings.set_value(QStringLiteral("settings"), QStringLiteral("music"), 0.6);
    settings.set_value(QStringLiteral("settings"), QStringLiteral("camera_view"), QStringLiteral("fps"));
    settings.set_value(QStringLiteral("onboarding"), QStringLiteral("completed"), true);
    settings.set_value(QStringLiteral("drill_best"), QStringLiteral("trace"),
                       ConfigDocument::packed({ConfigPoint{0, 0}, ConfigPoint{1.5f, -2.0f}}));
    seed("config_document", QStringLiteral("settings.cfg"), settings.text().toUtf8());

    // The id is the number 1 padded to 64 hexadecimal digits: 63 zeros, then 1.
    const QVariantMap entry{{"id", QStringLiteral("%1").arg(1, 64, 16, QLatin1Char('0'))}, {"at", 1767000000},
                            {"source", "server"}, {"size", 1}, {"team", 0}, {"red", 2}, {"blue", 1}, {"seconds", 180}};
    seed("match_journal", QStringLiteral("history.json"), json(QVariantMap{{"schema", 1}, {"entries", QVariantList{entry}}}));

    const QString room = QStringLiteral("0123456789abcdef01234567");
    const QString token = QString(48, QLatin1Char('a'));
    seed("room_invite", QStringLiteral("web.txt"), RoomInvite::link(room, token).toUtf8());
    // The same room and token as in web.txt, put together by hand behind the app prefix, so that
    // the corpus starts with both written forms of an invite.
    seed("room_invite", QStringLiteral("app.txt"), (QLatin1String(RoomInvite::APP_PREFIX) + "room=" + room + "&token=" + token).toUtf8());

    QVariantList bots;
    // fuzz_bot_profiles lets a table through only when it is empty or has exactly
    // BotProfiles::ROW_COUNT rows, so the number of rows matters here. Each account is the index
    // as 32 hexadecimal digits, which keeps them distinct: row 249 ends in f9.
    for (int i = 0; i < 250; ++i) {
        bots.append(QVariantMap{{"account", QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'))},
                                {"name", QStringLiteral("Bot %1").arg(i)}, {"skin", "plain"}});
    }
    seed("bot_profiles", QStringLiteral("table.json"), json(bots));
    seed("content_catalog", QStringLiteral("content.json"),
         json(QVariantMap{{"revision", 3}, {"announcement", "Hafta sonu turnuvası!"},
                          {"ball_palettes", QVariantMap{{"classic", QVariantList{"ffffff", "202020"}}}},
                          {"arena_palettes", QVariantMap{{"night", QVariantList{"102030", "405060", "708090", "a0b0c0"}}}}}));
    seed("market", QStringLiteral("envelope.json"),
         json(QVariantMap{{"payload", QStringLiteral("e30=")}, {"signature", QString(344, QLatin1Char('A'))}, {"key", "market-1"}}));
    seed("notifications", QStringLiteral("view.json"),
         json(QVariantMap{{"notifications", QVariantList{QVariantMap{{"id", QString(32, QLatin1Char('b'))}, {"kind", "friend_request"},
                                                                     {"from", "Ayşe"}, {"at", 1767000000}}}}}));
}

void sound_seeds() {
    // 4410 samples at 44,100 a second make a tenth of a second of sound, 44 whole periods of the
    // 440 Hz tone. Both sound seeds are made from this one buffer.
    std::vector<float> tone(4410);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0));
    }
    const std::vector<unsigned char> ogg = ogg_vorbis::encode({&tone}, 44100, 0.3f, 1);
    seed("vorbis", QStringLiteral("tone.ogg"), QByteArray(reinterpret_cast<const char *>(ogg.data()), qsizetype(ogg.size())));

    QByteArray wav;
    // The parameter is a copy, turned to little-endian in place before its bytes are appended, so
    // the file comes out the same on a big-endian host.
    const auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); };
    const auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); };
    wav.append("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data header make 36. With 8820 bytes of samples it is 8856, in a file of 8864.
    u32(36 + quint32(tone.size()) * 2);
    wav.append("WAVEfmt ");
    // In order: format chunk size, PCM, one channel, sample rate, bytes per second (44100 * 2),
    // bytes per frame and bits per sample. A change to the rate or channels must be carried into
    // the derived fields.
    u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    wav.append("data");
    u32(quint32(tone.size()) * 2);
    for (float sample : tone) {
        // The tone stays within 0.5, so the rounded value fits 16 bits. Going through qint16 keeps
        // the two's complement form of negative samples: -1 is written as 0xFFFF.
        u16(quint16(qint16(std::lround(sample * 32767.0f))));
    }
    seed("wav", QStringLiteral("tone.wav"), wav);
}

void wire_seeds() {
    seed("server_wire", QStringLiteral("welcome.json"),
         R"({"type":"welcome","actor":"0123456789abcdef0123456789abcdef","authority":"@server","protocol":1,"snapshot_codec":"deflate-v1","split":true})");
    seed("server_wire", QStringLiteral("pong.json"), R"({"type":"pong","at":1234.0})");
    seed("server_wire", QStringLiteral("vectors.json"),
         R"({"type":"room","list":[{"$v2":[1.5,-2]},[[[1]]],null,true,"\u00e7"]})");
    MatchSimulation simulation;
    const QByteArray snapshot = DedicatedWire::encode({{QStringLiteral("type"), QStringLiteral("snapshot")},
                                                       {QStringLiteral("state"), simulation.snapshot()}});
    seed("server_wire", QStringLiteral("snapshot.json"), snapshot);
    // The same snapshot as in snapshot.json, as a compact frame: fuzz_server_wire decodes every
    // input both with and without the compact agreement.
    seed("server_wire", QStringLiteral("snapshot.kvs1"), DedicatedWire::compact_snapshot(snapshot));
    seed("typed_snapshot", QStringLiteral("fresh.json"), snapshot);
    MatchSimulation played;
    played.room_id = QStringLiteral("0123456789abcdef01234567");
    // Players alternate between 0 and 1 as their second argument, so the four split two and two.
    for (int i = 0; i < 4; ++i) played.add_player(QStringLiteral("player-%1").arg(i), i % 2);
    for (int tick = 0; tick < 240; ++tick) {
        for (int i = 0; i < 4; ++i) {
            // The number tick / 30 climbs from 0 to 7 over the 240 ticks, while the flag is true
            // for 10 ticks of every 20. Both move vectors, (0.6, 0.8) and (0.6, -0.8), have length
            // 1.
            played.command(QStringLiteral("player-%1").arg(i), InputCommand::make(tick, Vec2{0.6f, i % 2 ? 0.8f : -0.8f}, 0.5 * i, tick % 20 < 10, tick / 30, 0));
        }
        played.step();
    }
    seed("typed_snapshot", QStringLiteral("played.json"),
         DedicatedWire::encode({{QStringLiteral("type"), QStringLiteral("snapshot")},
                                {QStringLiteral("state"), played.snapshot()}}));
    seed("server_wire", QStringLiteral("input.json"),
         DedicatedWire::encode({{QStringLiteral("type"), QStringLiteral("input")},
                                {QStringLiteral("room"), QStringLiteral("0123456789abcdef01234567")},
                                {QStringLiteral("epoch"), 3},
                                {QStringLiteral("input"), InputCommand::make(41, Vec2{0.6f, -0.8f}, -2.2, true, 7, 40)}}));
}

// Peer packets in the fuzz target's record form: [sender][time step][u16 length][packet], one message sent
// whole and one fragmented, its fragments out of order with a repeat.
void peer_seeds() {
    PacketCodec codec;
    // Left uninitialized because the loop below writes every byte.
    QByteArray noise(2600, Qt::Uninitialized);
    // A fixed start gives the same bytes on every run, so the seed file is reproducible; the first
    // byte is 0xCC.
    quint32 state = 7;
    for (char &byte : noise) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte, since the low bits of a generator that wraps at a power of two
        // repeat after a short period.
        byte = char(state >> 24);
    }
    const QList<QByteArray> whole = codec.encode(
        {{QStringLiteral("type"), QStringLiteral("input")}, {QStringLiteral("seq"), 41},
         {QStringLiteral("move"), Vec2{0.6f, -0.8f}.to_variant()}, {QStringLiteral("down"), true}});
    const QList<QByteArray> parts =
        codec.encode({{QStringLiteral("type"), QStringLiteral("room")}, {QStringLiteral("blob"), noise}});
    QByteArray records;
    // Must match the header fuzz_peer_packet reads: the length goes low byte first, so 300 is
    // written as 0x2C 0x01, and has to fit 16 bits. A time step of 1 moves the target's clock on
    // by 40.
    const auto add = [&](const QByteArray &packet, char sender) {
        records.append(sender).append(char(1));
        records.append(char(packet.size() & 0xff)).append(char(packet.size() >> 8));
        records.append(packet);
    };
    for (const QByteArray &packet : whole) add(packet, 0);
    // With three fragments, the message can complete only at the last record, after the repeat of
    // fragment 0. The size check skips an index when encode() made fewer.
    for (int index : {2, 0, 0, 1}) {
        if (index < parts.size()) add(parts[index], 1);
    }
    seed("peer_packet", QStringLiteral("whole_and_fragments.bin"), records);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kovrat_make_fuzz_seeds <folder>\n");
        return 2;
    }
    // Has to come before the writers: with an empty root, seed() would build paths from the file
    // system's top folder.
    root = QString::fromLocal8Bit(argv[1]);
    match_seeds();
    record_seeds();
    sound_seeds();
    wire_seeds();
    peer_seeds();
    return 0;
}
