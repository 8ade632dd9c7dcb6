/*
 * Checks that a result holds either a value or a reason for failure, and that debug builds stop on
 * reading the wrong one.
 */
#include "core/base/result.h"

#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

TEST(ResultTest, CarriesTheValueOrTheReason) {
    Result<std::unique_ptr<int>> made = std::make_unique<int>(7);
    ASSERT_TRUE(made);
    // The first star opens the result, the second the pointer inside it.
    EXPECT_EQ(**made, 7);
    // A unique_ptr cannot be copied, so the value is taken from a moved result.
    const std::unique_ptr<int> taken = std::move(made).value();
    EXPECT_EQ(*taken, 7);

    const Outcome refused = Failure{QStringLiteral("Dosya yazılamadı.")};
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.reason(), QStringLiteral("Dosya yazılamadı."));
}

#ifndef NDEBUG
TEST(ResultDeathTest, ReadingTheWrongSideIsAProgrammersErrorInDebugBuilds) {
    const Result<int> refused = Failure{QStringLiteral("yok")};
    EXPECT_DEATH(static_cast<void>(refused.value()), "assertion failed: ok\\(\\)");
    const Result<int> made = 3;
    EXPECT_DEATH(static_cast<void>(made.reason()), "assertion failed: !ok\\(\\)");
}
#endif

}  // namespace
}  // namespace kovrat
