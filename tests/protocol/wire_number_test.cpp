// The reader's numbers are the doubles a full correctly rounded conversion gives, bit for bit, whichever way it
// converts them (short decimals take a quicker road).
#include "protocol/dedicated_wire.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>

namespace {

using kovrat::DedicatedWire;

// The number of `text` as the decoder reads it, as a double (an int reads as its double).
double decoded(const QByteArray &text) {
    const QVariantMap message = DedicatedWire::decode("{\"type\":\"n\",\"n\":" + text + "}");
    EXPECT_TRUE(message.contains(QStringLiteral("n"))) << text.toStdString();
    return message.value(QStringLiteral("n")).toDouble();
}

double converted(const QByteArray &text) {
    double real = 0.0;
    std::from_chars(text.constData(), text.constData() + text.size(), real);
    // The decoder reads a whole number within 2^31 as an int, whose -0 is 0.
    if (real == 0.0) real = 0.0;
    return real;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(WireNumberTest, DecimalsReadAsTheFullConversionReadsThem) {
    for (const char *text : {"0", "-0", "-0.0", "0.1", "0.3", "1.5", "-12.345678", "123456789012345",
                             "99999999999999.9", "0.00000000000001", "1234567.891", "3.4028235", "9007199254740993",
                             "0.1000000000000000055511151231257827", "1e-5", "2147483647", "2147483648", "-2147483648",
                             // About 2^53, where the digits stop being exact in a double, and nineteen digits.
                             "9007199254740992", "900719925474099.2", "0.9007199254740993", "-1.090807906040598",
                             "1234567890123456789", "0.1234567890123456789", "12345678901234567.89",
                             // Past 2^53 with up to nineteen digits, where the quotient of the digits is rounded:
                             // halfway cases both ways (ties to even), just off them, and the largest digits.
                             "9007199254740995", "9007199254740997", "18014398509481990", "18014398509481994",
                             "1801439850948199.1", "-1.5707963267948966", "3.141592653589793", "0.9999999999999999999",
                             "9999999999999999999", "999999999999999999.9", "0.0000000000000000001",
                             "1.0000000000000002220", "1.0000000000000001110", "1.0000000000000001111"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(same_bits(decoded(text), converted(text)));
    }
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Decimals of every length to nineteen digits and every point position, as a float or a double's
        // shortest digits are and past them.
        const int digits = int(random() % 19) + 1;
        QByteArray text = QByteArray::number(qulonglong(random() % 10000000000000000000ULL)).right(digits);
        while (text.size() > 1 && text.startsWith('0')) text.remove(0, 1);
        const int point = int(random() % quint64(text.size() + 1));
        if (point > 0 && point < text.size()) text.insert(point, '.');
        if (random() % 2) text.prepend('-');
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(same_bits(decoded(text), converted(text)));
    }
}

}  // namespace
