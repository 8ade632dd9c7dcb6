/*
 * Pins down the text format of ConfigDocument: typed values stored by section and key, written
 * with text() or save() and read back with parse() or load(). The first tests work in memory and
 * check that a value returns with the same type and content, and that malformed text is refused as
 * a whole. Text written by the class opens with a marker line and carries an integrity line, so
 * cuts and single changed characters are noticed, while text without the marker is read as it
 * stands. The file tests add the size limit and the error codes.
 */
#include "core/base/config_document.h"
#include "core/base/safe_file.h"
#include "support/temp_data_dir.h"

#include <cmath>
#include <limits>

using kovrat::ConfigDocument;
using kovrat::Outcome;
using kovrat::ConfigPoint;

namespace {

using Error = ConfigDocument::Error;

// Values chosen for the ways a text format can lose them: both ends of the 64-bit range, negative
// zero, the smallest subnormal numbers, infinities, control characters, empty containers and null.
// Whole numbers are given as qint64 because that is the type a stored integer has.
QVariantList sample_values() {
    QVariantMap nested;
    nested.insert(QStringLiteral("inner key"), QVariantList{qint64(1), QStringLiteral("iki")});
    nested.insert(QStringLiteral("empty"), QVariantMap());
    nested.insert(QStringLiteral("nothing"), QVariant());
    return {
        true,
        false,
        qint64(0),
        qint64(-42),
        std::numeric_limits<qint64>::max(),
        std::numeric_limits<qint64>::min(),
        0.1,
        -0.0,
        3.0,
        1e300,
        5e-324,
        2.0 / 3.0,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        QString(),
        QStringLiteral("Türkçe · \"tırnak\" \\ ters"),
        QStringLiteral("satır\nsonu\r\tve\x01kontrol"),
        QString(QChar(0xd800)),  // a lone surrogate half
        QStringLiteral("[bölüm] = değer ; yorum"),
        QVariantList(),
        QVariantList{qint64(1), 2.5, QStringLiteral("x"), QVariantList{true}},
        nested,
        QVariant::fromValue(ConfigPoint{1.1f, -2.0f}),
        QVariant::fromValue(ConfigPoint{std::numeric_limits<float>::denorm_min(), 1e30f}),
        ConfigDocument::packed({}),
        ConfigDocument::packed({ConfigPoint{0, 0}, ConfigPoint{-1.1633f, 0.3f}, ConfigPoint{16.0f, -10.0f}}),
        QVariant(),
    };
}

TEST(ConfigDocumentTest, EveryValueTypeRoundTripsExactly) {
    ConfigDocument doc;
    const QVariantList values = sample_values();
    for (qsizetype i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(doc.set_value(QStringLiteral("values"), QStringLiteral("v%1").arg(i), values[i])) << i;
    }
    ASSERT_TRUE(doc.set_value(QStringLiteral("practice_record_ab12"), QStringLiteral("shot"), qint64(7)));
    // Brackets in the section name and spaces and an equals sign in the key would all be misread
    // if they were written bare, so this pair checks that names are protected as well as values.
    ASSERT_TRUE(doc.set_value(QStringLiteral("odd name [x]"), QStringLiteral("key with = sign"), 1));

    ConfigDocument back;
    const Outcome parsed = back.parse(doc.text());
    ASSERT_TRUE(parsed) << (parsed ? QString() : parsed.reason()).toStdString() << "\n" << doc.text().toStdString();
    EXPECT_EQ(back.sections(), doc.sections());
    EXPECT_EQ(back.keys(QStringLiteral("values")), doc.keys(QStringLiteral("values")));
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString key = QStringLiteral("v%1").arg(i);
        const QVariant original = doc.value(QStringLiteral("values"), key);
        const QVariant read = back.value(QStringLiteral("values"), key);
        SCOPED_TRACE(key.toStdString());
        // The types are compared separately because QVariant converts between numeric types when
        // it compares: a qint64 3 equals a double 3.0, so equality alone would miss a whole real
        // that came back as an integer.
        EXPECT_EQ(read.metaType(), original.metaType());
        EXPECT_EQ(read, original);
        // Negative zero equals zero under ==, so the sign bit and then the raw bytes are compared.
        // This also catches a real written with too few digits to restore its last bit.
        if (original.typeId() == QMetaType::Double) {
            const double a = original.toDouble();
            const double b = read.toDouble();
            EXPECT_EQ(std::signbit(a), std::signbit(b));
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        }
    }
    EXPECT_EQ(back.value(QStringLiteral("odd name [x]"), QStringLiteral("key with = sign")), QVariant(qint64(1)));
    EXPECT_TRUE(back == doc);
    EXPECT_EQ(back.text(), doc.text());
}

TEST(ConfigDocumentTest, NanReadsBackAsNanWithItsSign) {
    // 0/0 gives a NaN with the sign bit set on common hardware; both signs must read back, alone, inside a
    // vector and inside a packed array, or the whole file would be refused on the next load.
    volatile double zero = 0.0;
    // Reading the zero through a volatile makes the division happen at run time. The sign of the
    // result is up to the hardware, so the table below takes the expected sign from
    // signbit(computed) and does not assume one.
    const double computed = zero / zero;
    const float computed_f = static_cast<float>(computed);
    const std::pair<double, bool> reals[] = {{std::numeric_limits<double>::quiet_NaN(), false},
                                             {-std::numeric_limits<double>::quiet_NaN(), true},
                                             {computed, std::signbit(computed)}};
    for (const auto &[nan, negative] : reals) {
        SCOPED_TRACE(negative);
        ConfigDocument doc;
        doc.set_value(QStringLiteral("s"), QStringLiteral("k"), nan);
        doc.set_value(QStringLiteral("s"), QStringLiteral("v"), QVariant::fromValue(ConfigPoint{static_cast<float>(nan), 1.0f}));
        doc.set_value(QStringLiteral("s"), QStringLiteral("p"), ConfigDocument::packed({ConfigPoint{0, computed_f}}));
        doc.set_value(QStringLiteral("s"), QStringLiteral("l"), QVariantList{nan});
        ConfigDocument back;
        const Outcome parsed = back.parse(doc.text());
        ASSERT_TRUE(parsed) << (parsed ? QString() : parsed.reason()).toStdString() << "\n" << doc.text().toStdString();
        const QVariant v = back.value(QStringLiteral("s"), QStringLiteral("k"));
        // NaN is unequal even to itself, so the round trip cannot be checked with ==. Type,
        // isnan() and sign bit are tested one by one instead.
        EXPECT_EQ(v.typeId(), QMetaType::Double);
        EXPECT_TRUE(std::isnan(v.toDouble()));
        EXPECT_EQ(std::signbit(v.toDouble()), negative);
        const ConfigPoint vector = back.value(QStringLiteral("s"), QStringLiteral("v")).value<ConfigPoint>();
        EXPECT_TRUE(std::isnan(vector.x));
        EXPECT_EQ(std::signbit(vector.x), negative);
        const QList<ConfigPoint> points = *ConfigDocument::packed_points(back.value(QStringLiteral("s"), QStringLiteral("p")));
        ASSERT_EQ(points.size(), 1);
        EXPECT_TRUE(std::isnan(points[0].y));
        // The packed array holds computed_f in each of the three passes, so its sign is compared
        // with that value and not with the sign of the current case.
        EXPECT_EQ(std::signbit(points[0].y), std::signbit(computed_f));
        EXPECT_TRUE(std::isnan(back.value(QStringLiteral("s"), QStringLiteral("l")).toList().value(0).toDouble()));
    }
}

// A document that was just filled must hold the same types as one that was loaded, or code reading
// it would behave differently after a restart. So int becomes a 64-bit integer, float becomes
// double and a string list becomes a variant list.
TEST(ConfigDocumentTest, StoredValuesAreNormalisedToWhatALoadGives) {
    ConfigDocument doc;
    doc.set_value(QStringLiteral("s"), QStringLiteral("int"), 5);
    doc.set_value(QStringLiteral("s"), QStringLiteral("float"), 0.5f);
    doc.set_value(QStringLiteral("s"), QStringLiteral("list"), QStringList{QStringLiteral("a")});
    EXPECT_EQ(doc.value(QStringLiteral("s"), QStringLiteral("int")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(doc.value(QStringLiteral("s"), QStringLiteral("float")).typeId(), QMetaType::Double);
    EXPECT_EQ(doc.value(QStringLiteral("s"), QStringLiteral("list")).typeId(), QMetaType::QVariantList);
    // Types the format cannot hold are refused and change nothing.
    EXPECT_FALSE(doc.set_value(QStringLiteral("s"), QStringLiteral("bytes"), QByteArray("x")));
    // The unsupported type sits one level down, so the check has to look inside containers before
    // it accepts them.
    EXPECT_FALSE(doc.set_value(QStringLiteral("s"), QStringLiteral("deep"), QVariantList{QByteArray("x")}));
    EXPECT_FALSE(doc.has_value(QStringLiteral("s"), QStringLiteral("bytes")));
    EXPECT_FALSE(doc.set_value(QString(), QStringLiteral("k"), 1));
}

// Text without the marker line may mix line ends and may have spaces around keys and values. A
// section without keys still counts, and sections are listed in the order of the text.
TEST(ConfigDocumentTest, ReadsHandWrittenTextWithCommentsAndBlankLines) {
    ConfigDocument doc;
    const QString text = QStringLiteral(
        "; settings\r\n"
        "\n"
        "[settings]\r\n"
        "  music = 0.6  \n"
        "# a comment\n"
        "name=\"Ayşe\"\n"
        "[empty]\n");
    ASSERT_TRUE(doc.parse(text));
    EXPECT_EQ(doc.sections(), (QStringList{QStringLiteral("settings"), QStringLiteral("empty")}));
    EXPECT_EQ(doc.value(QStringLiteral("settings"), QStringLiteral("music")), QVariant(0.6));
    EXPECT_EQ(doc.value(QStringLiteral("settings"), QStringLiteral("name")), QVariant(QStringLiteral("Ayşe")));
    EXPECT_FALSE(doc.empty());
    EXPECT_TRUE(doc.keys(QStringLiteral("empty")).isEmpty());
}

TEST(ConfigDocumentTest, TextWithoutSectionsIsEmpty) {
    ConfigDocument doc;
    ASSERT_TRUE(doc.parse(QStringLiteral("; only a comment\n\n")));
    EXPECT_TRUE(doc.empty());
    ASSERT_TRUE(doc.parse(QString()));
    EXPECT_TRUE(doc.empty());
}

TEST(ConfigDocumentTest, MalformedTextIsRefusedAsAWhole) {
    const char *cases[] = {
        "key=1\n",                                   // value before any section
        "[s]\nkey\n",                                // no "="
        "[s]\nkey=\n",                               // no value
        "[s]\nkey=1 2\n",                            // trailing text
        "[s]\nkey=\"open\n",                         // unterminated text
        "[s]\nkey=\"bad \\q escape\"\n",             // unknown escape
        "[s]\nkey=\"short \\u12\"\n",                // short \u
        "[s]\nkey=[1, 2\n",                          // unclosed array
        "[s]\nkey=[1,, 2]\n",                        // empty element
        "[s]\nkey=[1, 2,]\n",                        // trailing comma
        "[s]\nkey={\"a\": 1, \"a\": 2}\n",           // repeated dictionary key
        "[s]\nkey={a: 1}\n",                         // unquoted dictionary key
        "[s]\nkey=Vector2(1)\n",                     // one component
        "[s]\nkey=Vector2(1, 2, 3)\n",               // three components
        "[s]\nkey=PackedVector2Array(1, 2, 3)\n",    // odd count
        "[s]\nkey=01\n",                             // leading zero
        "[s]\nkey=1.\n",                             // point without digits
        "[s]\nkey=.5\n",                             // no leading digit
        "[s]\nkey=9223372036854775808\n",            // whole number out of range
        "[s]\nkey=1e999\n",                          // real out of range
        "[s]\nkey=True\n",                           // unknown word
        "[s]\nkey=nullx\n",                          // keyword running on
        "[s]\nkey=-nanx\n",                          // signed NaN running on
        "[s]\nkey=-na\n",                            // half a signed NaN
        "[s]\nkey=1\nkey=2\n",                       // repeated key
        "[s]\n[s]\n",                                // repeated section
        "[s\n",                                      // unclosed header
        "[]\n",                                      // empty section name
        "[s] x\n",                                   // text after header
        "[s]\nbad key=1\n",                          // space in a bare key
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        ConfigDocument doc;
        // Gives the document some content first, so that empty() below proves a refused parse also
        // drops what was there before. A caller who needs the old values after a failure must keep
        // them elsewhere.
        doc.set_value(QStringLiteral("old"), QStringLiteral("k"), 1);
        const Outcome parsed = doc.parse(QString::fromUtf8(text));
        ASSERT_FALSE(parsed);
        EXPECT_FALSE(parsed.reason().isEmpty());
        EXPECT_TRUE(doc.empty());
    }
}

TEST(ConfigDocumentTest, DeepNestingIsRefusedWithoutCrashing) {
    ConfigDocument doc;
    // The brackets are balanced, so depth is the one reason to refuse this text. A reader that
    // called itself for each level without a limit could run out of stack here.
    EXPECT_FALSE(doc.parse(QStringLiteral("[s]\nk=") + QString(100000, u'[') + QString(100000, u']')));
    EXPECT_TRUE(doc.empty());
}

TEST(ConfigDocumentTest, WriterRefusesWhatTheReaderWouldRefuse) {
    // Lists nested `levels` deep around one number.
    const auto nested = [](int levels) {
        // Each pass wraps the value in one more list, so nested(2) is [[7]]. Below, the same
        // nesting is also written out by hand and parsed, which ties the limit of set_value() to
        // that of parse(): a value accepted by one and refused by the other would make a saved
        // file unreadable.
        QVariant value = qint64(7);
        for (int i = 0; i < levels; ++i) value = QVariantList{value};
        return value;
    };
    for (int levels : {ConfigDocument::MAX_DEPTH - 1, ConfigDocument::MAX_DEPTH, ConfigDocument::MAX_DEPTH + 1, 66}) {
        SCOPED_TRACE(levels);
        ConfigDocument doc;
        const bool stored = doc.set_value(QStringLiteral("s"), QStringLiteral("k"), nested(levels));
        ConfigDocument reader;
        const QString text = QStringLiteral("[s]\nk=") + QString(levels, u'[') + "7" + QString(levels, u']');
        EXPECT_EQ(stored, reader.parse(text).ok());
        EXPECT_EQ(stored, levels <= ConfigDocument::MAX_DEPTH);
        if (stored) {
            ConfigDocument back;
            EXPECT_TRUE(back.parse(doc.text()));
            EXPECT_TRUE(back == doc);
        }
    }
}

TEST(ConfigDocumentTest, CutOrDamagedTextIsRefusedAndEarlierFilesStillRead) {
    ConfigDocument doc;
    doc.set_value(QStringLiteral("settings"), QStringLiteral("music"), 0.6);
    doc.set_value(QStringLiteral("settings"), QStringLiteral("name"), QStringLiteral("Çağrı"));
    doc.set_value(QStringLiteral("onboarding"), QStringLiteral("completed"), true);
    const QString text = doc.text();
    EXPECT_TRUE(text.startsWith("; kovrat-config 1\n"));
    EXPECT_TRUE(ConfigDocument().parse(text));

    // Cut at every line end and at every character: never read as a shorter document.
    for (qsizetype end = 0; end < text.size() - 1; ++end) {
        ConfigDocument cut;
        // A cut at 0 leaves the empty string, which parses successfully as an empty document, so
        // success counts as an error only if something was read. The loop stops before the cut
        // that would remove nothing but the final line end.
        EXPECT_FALSE(cut.parse(text.left(end)) && !cut.empty()) << "cut after " << end;
        EXPECT_TRUE(cut.empty());
    }
    // One changed character anywhere, the integrity line's own included.
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u'\n') continue;
        QString damaged = text;
        // Every character becomes "7", except "7" itself, which becomes "8", so each pass is sure
        // to change the text.
        damaged[at] = damaged[at] == u'7' ? u'8' : u'7';
        EXPECT_FALSE(ConfigDocument().parse(damaged)) << "changed at " << at;
    }
    // A file of an earlier version has no marker and no integrity line: read as it stands.
    ConfigDocument earlier;
    ASSERT_TRUE(earlier.parse(QStringLiteral("[settings]\nmusic=0.6\n")));
    EXPECT_EQ(earlier.value(QStringLiteral("settings"), QStringLiteral("music")).toDouble(), 0.6);
    // Line ends rewritten by an editor change the bytes that were written: refused like any damage.
    QString crlf = text;
    // The hand-written sample with "\r\n" above is accepted because it has no marker. This text
    // has one, so its integrity line must still match and the changed line ends are noticed.
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_FALSE(ConfigDocument().parse(crlf));
}

class ConfigDocumentFileTest : public kovrat::testing::TempDataDir {};

TEST_F(ConfigDocumentFileTest, OversizedTextIsRefusedBeforeParsingAndNeverWritten) {
    // Apart from its size the text is well formed: 7 bytes of opening, MAX_TEXT_BYTES letters and
    // 2 bytes of ending, 9 over the limit. The refusal can therefore come from the length alone.
    QByteArray big = "[s]\nk=\"";
    big += QByteArray(ConfigDocument::MAX_TEXT_BYTES, 'a');
    big += "\"\n";
    write("big.cfg", big);
    ConfigDocument doc;
    EXPECT_EQ(doc.load(path("big.cfg")), Error::TOO_LARGE);
    EXPECT_FALSE(doc.parse(QString::fromLatin1(big)));

    // The limit applies to the finished text and not to a single value, so set_value() accepts
    // this string and the failure appears at save(), before any file exists at the target.
    ASSERT_TRUE(doc.set_value(QStringLiteral("s"), QStringLiteral("k"), QString(ConfigDocument::MAX_TEXT_BYTES, u'a')));
    EXPECT_EQ(doc.save(path("out.cfg")), Error::TOO_LARGE);
    EXPECT_FALSE(QFile::exists(path("out.cfg")));
}

TEST_F(ConfigDocumentFileTest, LoadReportsMissingUnreadableAndMalformedFiles) {
    ConfigDocument doc;
    EXPECT_EQ(doc.load(path("absent.cfg")), Error::NOT_FOUND);
    write("bad.cfg", "[s]\nk=[\n");
    EXPECT_EQ(doc.load(path("bad.cfg")), Error::PARSE_ERROR);
    // The byte FF cannot occur in UTF-8. It has to be reported as a parse error, since replacing
    // it silently would change the stored text.
    write("latin1.cfg", "[s]\nk=\"\xff\"\n");
    EXPECT_EQ(doc.load(path("latin1.cfg")), Error::PARSE_ERROR);
    ASSERT_TRUE(QDir(path()).mkdir("folder.cfg"));
    EXPECT_NE(doc.load(path("folder.cfg")), Error::OK);
    EXPECT_TRUE(doc.empty());
}

TEST_F(ConfigDocumentFileTest, AFileCutInsideItsFirstLineIsUnreadable) {
    // Every length from nothing to one byte short of the marker line: none is an empty document.
    const QByteArray marker = "; kovrat-config 1";
    for (qsizetype length = 0; length < marker.size(); ++length) {
        write("cut.cfg", marker.left(length));
        ConfigDocument doc;
        EXPECT_EQ(doc.load(path("cut.cfg")), Error::PARSE_ERROR) << "cut after " << length;
        // An empty file and an empty string are treated differently: load() reports an error for a
        // file of length 0, while parse() accepts empty text. The direct parse is therefore
        // checked from length 1 on.
        if (length > 0) {
            EXPECT_FALSE(ConfigDocument().parse(QString::fromLatin1(marker.left(length)))) << "cut after " << length;
        }
    }
    // A file of an earlier version that opens with a comment of its own still reads.
    write("earlier.cfg", "; kovrat\n[s]\nk=1\n");
    ConfigDocument earlier;
    // The first line, "; kovrat", is also the beginning of the marker and would be refused if it
    // were the whole file. Here more lines follow it, so it counts as an ordinary comment.
    EXPECT_EQ(earlier.load(path("earlier.cfg")), Error::OK);
}

TEST_F(ConfigDocumentFileTest, SaveAndLoadRoundTripThroughAFile) {
    ConfigDocument doc;
    doc.set_value(QStringLiteral("settings"), QStringLiteral("music"), 0.35);
    doc.set_value(QStringLiteral("seen"), QStringLiteral("k"), QVariantList{QStringLiteral("a")});
    ASSERT_EQ(doc.save(path("settings.cfg")), Error::OK);
    ConfigDocument back;
    ASSERT_EQ(back.load(path("settings.cfg")), Error::OK);
    EXPECT_TRUE(back == doc);

    // The failure is set on the SafeFile class, not on the document, so it has to come right
    // before the save it is meant for. A failed write must leave nothing under the target name.
    kovrat::SafeFile::fail_next_write_after(2);
    EXPECT_EQ(doc.save(path("other.cfg")), Error::CANT_WRITE);
    EXPECT_FALSE(QFile::exists(path("other.cfg")));
}

}  // namespace
