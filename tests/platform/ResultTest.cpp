#include "platform/Result.h"
#include "store/StoreResult.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumarel {

namespace {

Result<QString> textOrFailure(bool succeed)
{
    if (!succeed)
        return fail(QStringLiteral("no text"));
    return QStringLiteral("text");
}

// With a text value and a text error, only fail() makes a failure: a plain text is the value.
TEST(ResultTest, TextValueAndTextErrorStayApart)
{
    const Result<QString> value = textOrFailure(true);
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value(), QStringLiteral("text"));

    const Result<QString> failure = textOrFailure(false);
    ASSERT_FALSE(failure);
    EXPECT_EQ(failure.error(), QStringLiteral("no text"));
    EXPECT_EQ(failure.toOptional(), std::nullopt);

    // An empty text is still a value, and an empty error still a failure.
    EXPECT_TRUE(Result<QString>(QString()).ok());
    EXPECT_FALSE(Result<QString>(fail(QString())).ok());
}

TEST(ResultTest, MoveOnlyValueMovesOut)
{
    Result<std::unique_ptr<int>> made = std::make_unique<int>(7);
    ASSERT_TRUE(made);
    std::unique_ptr<int> taken = std::move(made).value();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 7);

    const Result<std::unique_ptr<int>> refused = fail(QStringLiteral("none"));
    EXPECT_EQ(refused.error(), QStringLiteral("none"));
}

TEST(ResultTest, VoidAndStoreErrors)
{
    const Result<void> done;
    EXPECT_TRUE(done.ok());
    const Result<void> failed = fail(QStringLiteral("why"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), QStringLiteral("why"));

    // A StoreError cannot be taken for a value, so it converts on its own.
    const StoreResult<int> stored = StoreError::corruptFile();
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().code, StoreError::FileReadCorruptFile);
    const StoreResult<void> storedVoid
        = StoreError::fileError(StoreError::FileWriteUnknown, QStringLiteral("w"));
    ASSERT_FALSE(storedVoid);
    EXPECT_EQ(storedVoid.error().message, QStringLiteral("w"));
}

} // namespace

} // namespace lumarel
