#include "Services/Update/UpdateSignature.h"
#include "TestSigningKey.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

TEST(UpdateSignature, OnlyTheKeysSignatureOfTheseVeryBytesVerifies) {
    const TestSigningKey key;
    const TestSigningKey stranger;
    QTemporaryDir dir;
    QByteArray bytes(100'000, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    QByteArray changed = bytes;
    changed[99'999] = static_cast<char>(changed[99'999] ^ 0x80);
    const QString archive = writeFile(dir, "archive", bytes);
    const QString altered = writeFile(dir, "altered", changed);
    const QString empty = writeFile(dir, "empty", {});
    const QString good = key.sign(bytes);
    struct Row {
        const char* what;
        QString file;
        QString signature;
        QString publicKey;
        bool verifies;
    };
    const QList<Row> rows = {
        {"the key's signature", archive, good, key.publicKey(), true},
        {"an empty archive, signed", empty, key.sign({}), key.publicKey(), true},
        {"one bit changed", altered, good, key.publicKey(), false},
        {"another key's signature", archive, stranger.sign(bytes), key.publicKey(), false},
        {"checked with another key", archive, good, stranger.publicKey(), false},
        {"the signature of other bytes", archive, key.sign(changed), key.publicKey(), false},
        {"no signature", archive, "", key.publicKey(), false},
        {"a cut signature", archive, good.left(80), key.publicKey(), false},
        {"a signature too long", archive,
         QString::fromLatin1(QByteArray::fromBase64(good.toLatin1()).append('x').toBase64()), key.publicKey(),
         false},
        {"not base64", archive, good.left(40) + "!!" + good.mid(42), key.publicKey(), false},
        {"no key", archive, good, "", false},
        {"a key that is not base64", archive, good, "*" + key.publicKey().mid(1), false},
        {"a key of 31 bytes", archive, good,
         QString::fromLatin1(QByteArray::fromBase64(key.publicKey().toLatin1()).left(31).toBase64()), false},
        {"no archive", dir.filePath("missing"), good, key.publicKey(), false},
    };
    for (const Row& row : rows) {
        const std::optional<UpdateError> refused =
            UpdateSignature::verify(row.file, row.signature, row.publicKey);
        EXPECT_EQ(!refused, row.verifies) << row.what;
        if (refused) {
            EXPECT_EQ(refused->domain, "AutoUpdate") << row.what;
            EXPECT_EQ(refused->code, UpdateError::badSignature) << row.what;
        }
    }
}

// Runs scripts/sign-update with arguments: its exit code and its output.
std::pair<int, QString> signUpdate(const QStringList& arguments) {
    QProcess script;
    script.start(QStringLiteral(ORDELLA_SOURCE_DIR "/scripts/sign-update"), arguments);
    EXPECT_TRUE(script.waitForFinished(30'000));
    return {script.exitCode(), QString::fromLatin1(script.readAllStandardOutput()).trimmed()};
}

// A release signs its archive with the script and names the script's public key in its build:
// the two meet in what Ordella verifies.
TEST(UpdateSignature, TheReleaseScriptSignsWhatTheBuildVerifies) {
    const TestSigningKey key;
    QTemporaryDir dir;
    const QString pem = dir.filePath("release-key.pem");
    ASSERT_TRUE(key.writePrivateKey(pem));
    QByteArray bytes(50'000, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString archive = writeFile(dir, "Ordella2.0.0.tar.gz", bytes);

    EXPECT_EQ(signUpdate({"--public-key", pem}), std::make_pair(0, key.publicKey()));
    const auto [code, signature] = signUpdate({pem, archive});
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(UpdateSignature::verify(archive, signature, key.publicKey()));
    bytes[0] = static_cast<char>(bytes[0] ^ 1);
    EXPECT_TRUE(UpdateSignature::verify(writeFile(dir, "other", bytes), signature, key.publicKey()));

    // Anything but an Ed25519 private key is refused.
    const QString notAKey = writeFile(dir, "not-a-key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n");
    EXPECT_NE(signUpdate({notAKey, archive}).first, 0);
    EXPECT_NE(signUpdate({"--public-key", archive}).first, 0);
    EXPECT_NE(signUpdate({pem}).first, 0);
}

} // namespace
