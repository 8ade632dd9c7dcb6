#pragma once

#include <limits>

namespace kovrat {

// What one use of the JSON codec (JsonReader, JsonWriter) accepts and how it types what it reads: its limits
// (nesting depth, members per object, elements per array, characters per key and per string) and its form.
//
// Two forms, one per kind of text:
// - DOCUMENT (records kept in files and fixtures): every object reads as an OrderedRecord in the order of the
//   text; a number without fraction or exponent that fits 64 bits is a whole number (qint64), any other a real;
//   null reads as an invalid QVariant; an object whose only member is "$v2" holding two numbers within the float
//   range is a 2D vector, any other such object stays a record. The writer gives every real a fraction or an
//   exponent ("1.0"), so that it reads back a real, and refuses non-finite reals, text that is not valid UTF-16
//   and values of other types.
// - WIRE (the game server's socket messages): objects read as QVariantMap, except the "actors" of a message's
//   "state" (a snapshot's discs in the server's processing order), which read as an OrderedRecord; an integral
//   number within 2147483647 in magnitude is an int, any other a real; null reads as QVariant(nullptr); an object
//   with a "$v2" member that is not exactly a vector is refused. The writer gives reals their shortest digits,
//   writes non-finite ones as null, vector components in the shortest digits of their 32-bit value, and values
//   of other types in Qt's JSON form.
// Both refuse a member name given twice, a lone surrogate escape, invalid UTF-8, control characters in strings,
// numbers that overflow a double, text after the value and anything past a limit; a U+FEFF that opens a string is
// text like any other.
struct JsonLimits {
    enum class Form { DOCUMENT, WIRE };
    static constexpr int UNLIMITED = std::numeric_limits<int>::max();

    Form form = Form::DOCUMENT;
    int max_depth = 64;
    int max_members = UNLIMITED;
    int max_elements = UNLIMITED;
    int max_key_characters = UNLIMITED;
    int max_string_characters = UNLIMITED;

    // Records in files: deep enough for any record of ours, no count limits.
    static constexpr JsonLimits document() { return JsonLimits{}; }
};

}  // namespace kovrat
