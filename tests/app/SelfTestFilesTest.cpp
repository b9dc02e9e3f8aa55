/*
 * Checks that the private file writer leaves exactly the given text readable by its owner alone,
 * reports an error when the folder is missing, and that quoting escapes quotes, backslashes and
 * line breaks.
 */
#include "app/SelfTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The invitation code file lets whoever reads it join the pair.
TEST(SelfTestFiles, WritesTheOwnersFileAndReplacesAnOpenOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath("code.txt");
    // An earlier run's file, readable by everyone.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("OLD123\n");
    old.close();
    // Opens the old file to others, so the test fails if the new one inherits its permissions.
    ASSERT_TRUE(old.setPermissions(old.permissions() | QFileDevice::ReadOther));

    EXPECT_EQ(SelfTestFiles::writePrivate(path, "K7PQ2M"), std::nullopt);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "K7PQ2M");
    // Qt also reports the user bits, which repeat what the current user may do, so they are masked
    // out and only owner, group and others are compared.
    EXPECT_EQ(written.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(SelfTestFiles, AMissingFolderIsReported) {
    QTemporaryDir dir;
    const auto error = SelfTestFiles::writePrivate(dir.filePath("gone/code.txt"), "K7PQ2M");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("gone/code.txt")));
}

TEST(SelfTestFiles, QuotesLikeAStringLiteral) {
    const struct {
        QString text, quoted;
    } cases[] = {
        {"Süt bitti 🥛|ondan", "\"Süt bitti 🥛|ondan\""},
        {"", "\"\""},
        {"a \"b\" c", "\"a \\\"b\\\" c\""},
        {"C:\\yol", "\"C:\\\\yol\""},
        {"iki\nsatır", "\"iki\\nsatır\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelfTestFiles::quoted(c.text), c.quoted) << c.text.toStdString();
}
