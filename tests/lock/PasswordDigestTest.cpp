/*
 * Tests how passwords become stored signatures and how typed passwords are checked against them.
 * Two formats are covered: the legacy MD5 hex digest and the salted "$argon2id$" string. A check
 * returns both a verdict and, when a legacy digest matched, a replacement signature; the tests
 * feed that replacement into the next check, as a caller that stores it would. Wrong passwords and
 * malformed signatures must give neither acceptance nor a replacement.
 */
#include "lock/PasswordDigest.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it stands in the global namespace beside
// QString. Without it a failed comparison would not show the text in quotes.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The zero byte is part of the hashed data: "1234" goes in as the five bytes 31 32 33 34 00.
// Stored digests match only if that byte is kept, so each row also holds the plain MD5 as a
// counterexample.
TEST(PasswordDigest, LegacyDigestIncludesTheTerminatingZero)
{
    struct Case {
        const char *password; // UTF-8
        const char *digest;   // MD5 over the 8-bit bytes and one zero byte
        const char *plainMd5; // MD5 without the zero byte, which must not match
    } cases[] = {
        {"", "93b885adfe0da089cdf634904fd59f71", "d41d8cd98f00b204e9800998ecf8427e"},
        {"1234", "bd32f0a9ec1a525819698e2cc05e2eb7", "81dc9bdb52d04dc20036dbd8313ed055"},
        {"correct horse", "b244e2150087c707fba38bbcb112458c", "3cb4e732631f47e6eb961f34554b7cde"},
#ifdef Q_OS_UNIX
        // The locale's 8-bit encoding is UTF-8 here.
        {"p\xC3\xA4ssw\xC3\xB6rt", "f7ad6a0b6fafca3f8d667bd250975d3e", "e1f27045646954e224f9f4045c8d6aed"},
#endif
    };
    for (const Case &c : cases) {
        const QString digest = PasswordDigest(QString::fromUtf8(c.password));
        EXPECT_EQ(digest, QString::fromLatin1(c.digest)) << c.password;
        EXPECT_NE(digest, QString::fromLatin1(c.plainMd5)) << c.password;
        EXPECT_TRUE(IsLegacySignature(digest));
    }
}

TEST(PasswordDigest, LegacySignatureIsAcceptedOnceAndUpgraded)
{
    const QString legacy = QStringLiteral("bd32f0a9ec1a525819698e2cc05e2eb7"); // "1234"
    const PasswordCheck wrong = CheckPassword(legacy, QStringLiteral("1235"));
    EXPECT_FALSE(wrong.accepted);
    // A failed check must not offer a replacement, or a caller storing it would put the mistyped
    // password in place of the real one.
    EXPECT_TRUE(wrong.upgradedSignature.isEmpty());

    const PasswordCheck right = CheckPassword(legacy, QStringLiteral("1234"));
    ASSERT_TRUE(right.accepted);
    ASSERT_TRUE(right.upgradedSignature.startsWith(QStringLiteral("$argon2id$")))
        << right.upgradedSignature.toStdString();
    EXPECT_FALSE(IsLegacySignature(right.upgradedSignature));

    // The replacement must work as a stored signature in its own right, for the same password that
    // produced it.
    const PasswordCheck next = CheckPassword(right.upgradedSignature, QStringLiteral("1234"));
    EXPECT_TRUE(next.accepted);
    EXPECT_TRUE(next.upgradedSignature.isEmpty()) << "a current signature needs no upgrade";
    // "12345" begins with the right password "1234", so this fails if only a prefix is compared.
    EXPECT_FALSE(CheckPassword(right.upgradedSignature, QStringLiteral("12345")).accepted);
}

TEST(PasswordDigest, SignaturesThatAcceptNothing)
{
    // The upper-case row is the digest of "1234" in capitals, and the truncated one has 31 of its
    // 32 characters. Both are typed with the right password, so only the form of the signature can
    // cause the refusal.
    struct Case {
        const char *what;
        QString stored;
        QString typed;
    } cases[] = {
        {"no password set", QString(), QString()},
        {"no password set, something typed", QString(), QStringLiteral("1234")},
        {"legacy digest in upper case", QStringLiteral("BD32F0A9EC1A525819698E2CC05E2EB7"),
         QStringLiteral("1234")},
        {"truncated legacy digest", QStringLiteral("bd32f0a9ec1a525819698e2cc05e2eb"),
         QStringLiteral("1234")},
        {"garbage", QStringLiteral("$argon2id$nonsense"), QStringLiteral("1234")},
        {"non-Latin-1 text", QString::fromUtf8("\xEC\x84\x9C\xEC\x9A\xB8"), QStringLiteral("1234")},
        {"overlong", QString(4096, QLatin1Char('$')), QStringLiteral("1234")},
    };
    for (const Case &c : cases) {
        const PasswordCheck check = CheckPassword(c.stored, c.typed);
        EXPECT_FALSE(check.accepted) << c.what;
        EXPECT_TRUE(check.upgradedSignature.isEmpty()) << c.what;
    }
}

TEST(PasswordDigest, NewSignaturesAreSaltedArgon2id)
{
    // The password mixes Korean letters with ASCII. The last check changes one letter by a single
    // code point, U+C6B8 to U+C6B9, which an 8-bit encoding without Korean could not tell apart.
    const QString password = QString::fromUtf8("\xEC\x84\x9C\xEC\x9A\xB8-car 1");
    const QString a = MakePasswordSignature(password);
    const QString b = MakePasswordSignature(password);
    ASSERT_TRUE(a.startsWith(QStringLiteral("$argon2id$"))) << a.toStdString();
    EXPECT_NE(a, b) << "each signature has its own salt";
    EXPECT_TRUE(CheckPassword(a, password).accepted);
    EXPECT_TRUE(CheckPassword(b, password).accepted);
    // Unlike the legacy digest, characters are not folded into an 8-bit set.
    EXPECT_FALSE(CheckPassword(a, QString::fromUtf8("\xEC\x84\x9C\xEC\x9A\xB9-car 1")).accepted);
}
