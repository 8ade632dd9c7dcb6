#pragma once

#include "core/sim/actor_table.h"
#include "core/sim/split_pickup.h"

#include <QString>
#include <QVarLengthArray>
#include <QVariant>
#include <QVariantMap>

#include <array>

namespace kovrat {

// The per-match state of the event variants (dodgeball, penalty, arena, power) and of the split variant, held
// in MatchSimulation::event_state and carried whole in snapshots. Empty for the gameplays without own rules.
// The fields and their meaning belong to EventRules and SplitRules.
//
// The state is typed for the tick; its record form (a dictionary with one wire key per field, the form
// snapshots carry) holds exactly the keys the state `has`. A key that is absent reads as its field's default,
// which is also what the rules read for an absent key. The record form is read and written by the wire
// library (core/wire), the one place that turns dictionaries into the model.
struct EventState {
    // One bit per key of the record form.
    enum Key : quint32 {
        OUT = 1u << 0,       // event: knocked-out actors, in the order they went out
        OWNER = 1u << 1,     // event: the last kicker of a live shot, or the power charger ("" none)
        ARMED = 1u << 2,     // event: tick of the last kick
        ROUND = 1u << 3,     // event: round (dodgeball) or pair of attempts (penalty), from 1
        CHARGE = 1u << 4,    // power: ticks the owner has charged
        TURN = 1u << 5,      // penalty: attempts taken; its parity is the striking team
        ATTEMPTS = 1u << 6,  // penalty: attempts per team
        UNTIL = 1u << 7,     // penalty: play tick at which the attempt ends
        SLOTS = 1u << 8,     // arena: the four goal holders in slot order
        LIVES = 1u << 9,     // arena: lives per slot holder
        WINNER = 1u << 10,   // arena: the winner ("" none or a draw)
        WAVE = 1u << 11,     // split: tick of the next bubble wave
        PICKUPS = 1u << 12,  // split: live bubbles
        HELD = 1u << 13,     // split: ability held per actor
        ACTIVE = 1u << 14,   // split: running ability per actor
        FROZEN = 1u << 15,   // split: tick a freeze ends per actor
        GOALS = 1u << 16,    // split: goal change per team
        PENDING = 1u << 17,  // split: a goal ability waiting for a clear mouth per actor
    };
    static constexpr qsizetype KEY_COUNT = 18;
    // The wire name of each key, in bit order.
    static constexpr std::array<const char *, KEY_COUNT> KEY_NAMES{
        "out",  "owner",   "armed", "round",  "charge", "turn",   "attempts", "until",  "slots",
        "lives", "winner", "wave",  "pickups", "held",  "active", "frozen",   "goals",  "pending"};

    // An ability kind with a tick (the tick it ends, or the last tick it may wait), [kind, tick] on the wire.
    struct KindTick {
        qint64 kind = 0;
        qint64 tick = 0;
        friend bool operator==(const KindTick &, const KindTick &) = default;
    };

    quint32 keys = 0;

    QVarLengthArray<QString, 10> out;
    QString owner;
    qint64 armed = -1;
    qint64 round = 1;
    qint64 charge = 0;
    qint64 turn = 0;
    std::array<qint64, 2> attempts{0, 0};
    qint64 until = 0;
    QVarLengthArray<QString, 4> slot_ids;
    ActorTable<qint64> lives;
    QString winner;

    qint64 wave = 0;
    QVarLengthArray<SplitPickup, 4> pickups;
    ActorTable<qint64> held;
    ActorTable<KindTick> active;
    ActorTable<qint64> frozen;
    std::array<KindTick, 2> goals{};
    ActorTable<KindTick> pending;

    // Keys of no rule that a record brought (a hand-built state); kept as they came, in the record form only.
    QVariantMap extra;

    bool has(Key key) const { return (keys & key) != 0; }
    // Marks a key as held (its field set by the caller).
    void mark(Key key) { keys |= key; }
    bool empty() const { return keys == 0 && extra.isEmpty(); }
    // The number of keys of the record form.
    qsizetype size() const;
    bool out_has(const QString &actor) const;

    // The record form and single keys of it (core/wire). from_map reads as the rules read: a key of the wrong
    // shape takes its default; strict checks are the snapshot's, before anything is read.
    QVariantMap to_map() const;
    static EventState from_map(const QVariantMap &map);
    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const;
    void insert(const QString &key, const QVariant &value);
};

}  // namespace kovrat
