/*
 * Checks the RC4 cipher against keystream vectors read from text files, then against its rules for
 * repeated calls and key lengths. ReadVectors turns a file into records, and Crypt runs a fresh
 * cipher object over a private copy of the data. Enciphering zero bytes exposes the bare
 * keystream, because RC4 combines data and keystream by exclusive or.
 */
#include "skin/CRC4.h"

#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

struct Vector {
    QByteArray key;
    int offset = 0;
    QByteArray keystream; // ciphertext of zero plaintext
};

// Reads the KEY / OFFSET / CIPHERTEXT records of a NIST-style vector file.
std::vector<Vector> ReadVectors(const QString &file)
{
    QFile f(testsupport::DataPath(QStringLiteral("skinpack/rc4/") + file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    std::vector<Vector> vectors;
    // Declared outside the loop because a KEY line applies to the records after it: each
    // CIPHERTEXT line pushes a copy that still holds the last key seen.
    Vector v;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        const auto value = [&line] { return line.mid(line.indexOf('=') + 1).trimmed(); };
        if (line.startsWith("KEY"))
            v.key = QByteArray::fromHex(value());
        else if (line.startsWith("OFFSET"))
            v.offset = value().toInt();
        else if (line.startsWith("CIPHERTEXT")) {
            v.keystream = QByteArray::fromHex(value());
            vectors.push_back(v);
        }
    }
    return vectors;
}

// Takes the data by value, so data() detaches and the caller's array stays unchanged for
// comparison.
QByteArray Crypt(QByteArray data, const QByteArray &key)
{
    CRC4 rc4;
    rc4.Crypt(reinterpret_cast<unsigned char *>(data.data()), data.size(),
              reinterpret_cast<const unsigned char *>(key.constData()), int(key.size()));
    return data;
}

} // namespace

TEST(CRC4, MatchesPublishedKeystreams)
{
    const char *files[] = {"rfc-6229-40.txt",  "rfc-6229-56.txt",  "rfc-6229-64.txt",  "rfc-6229-80.txt",
                           "rfc-6229-128.txt", "rfc-6229-192.txt", "rfc-6229-256.txt", "arc4.txt"};
    int checked = 0;
    for (const char *file : files) {
        const std::vector<Vector> vectors = ReadVectors(QLatin1String(file));
        EXPECT_FALSE(vectors.empty()) << file;
        for (const Vector &v : vectors) {
            // The cipher starts at keystream position 0, so a vector of 16 bytes at offset 16 is
            // reached by enciphering 32 zeros and dropping the first 16.
            const QByteArray stream = Crypt(QByteArray(v.offset + v.keystream.size(), '\0'), v.key);
            EXPECT_EQ(stream.mid(v.offset).toHex(), v.keystream.toHex())
                << file << " key " << v.key.toHex().constData() << " offset " << v.offset;
            ++checked;
        }
    }
    // 8 files of 36 records give 288 checks; without the count, records that ReadVectors failed to
    // recognise would go unnoticed.
    EXPECT_EQ(checked, 8 * 36);
}

TEST(CRC4, KeystreamRestartsOnEveryCallAndDecipheringIsEnciphering)
{
    const QByteArray key = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    const QByteArray text("The same object, called twice, gives the same stream.");
    CRC4 rc4;
    QByteArray a = text, b = text;
    rc4.Crypt(reinterpret_cast<unsigned char *>(a.data()), a.size(),
              reinterpret_cast<const unsigned char *>(key.constData()), 16);
    rc4.Crypt(reinterpret_cast<unsigned char *>(b.data()), b.size(),
              reinterpret_cast<const unsigned char *>(key.constData()), 16);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, text);
    EXPECT_EQ(Crypt(a, key), text);
}

TEST(CRC4, KeyLengthOutsideOneTo256LeavesTheBufferAlone)
{
    const QByteArray text("untouched");
    EXPECT_EQ(Crypt(text, QByteArray()), text);
    EXPECT_EQ(Crypt(text, QByteArray(257, 'k')), text);
    EXPECT_NE(Crypt(text, QByteArray(256, 'k')), text);
}
