/*
 * Checks how secrets are protected with a key file kept under the data home, and how stored values
 * that cannot be unprotected are handled. The fixture points XDG_DATA_HOME at a temporary folder
 * and drops the key held in memory; later calls to ProtectSecret and UnprotectSecret then work
 * with that folder's key. Whenever a test changes the folder, it must call ForgetSecretKey too, or
 * the key already loaded could still be used.
 */
#include "taobao/SecretStore.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kx::taobao;

namespace {

// Every case gets its own data home, so the key file is private to the case.
class SecretStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        ForgetSecretKey();
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", savedXdg);
        ForgetSecretKey();
    }
    QByteArray savedXdg;
    kx::test::TempDir dir;
};

// Keeps only the permission bits. The struct starts zeroed, so a failed stat returns 0 besides
// recording the failure.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

} // namespace

TEST_F(SecretStore, KeyIsMadeOnFirstNeedWithPrivateModes)
{
    EXPECT_EQ(SecretKeyPath(), dir.path() + "/kaixun/secret.key");
    EXPECT_FALSE(UnprotectSecret(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")).has_value());
    EXPECT_FALSE(QFile::exists(SecretKeyPath())) << "reading alone must not create a key";

    const auto stored = ProtectSecret(QStringLiteral("秘密-1"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(modeOf(SecretKeyPath()), 0600u);
    EXPECT_EQ(modeOf(dir.path() + "/kaixun"), 0700u);
    EXPECT_EQ(UnprotectSecret(*stored), QStringLiteral("秘密-1"));

    // Another process (no key in memory) reads it with the stored key.
    ForgetSecretKey();
    EXPECT_EQ(UnprotectSecret(*stored), QStringLiteral("秘密-1"));
}

TEST_F(SecretStore, SameSecretProtectsDifferentlyEachTime)
{
    const auto a = ProtectSecret("s");
    const auto b = ProtectSecret("s");
    ASSERT_TRUE(a && b);
    // Stored values therefore cannot be compared to find out whether two secrets are equal.
    EXPECT_NE(*a, *b);
}

TEST_F(SecretStore, ValuesThatDoNotUnprotectReadAsPlainText)
{
    const QString good = *ProtectSecret("abc");
    QByteArray tampered = QByteArray::fromBase64(good.toLatin1());
    // Flipping one bit keeps the length and the Base64 form intact, so the rejection has to come
    // from checking the content.
    tampered[tampered.size() - 1] = char(tampered.back() ^ 1);
    struct Case {
        const char* name;
        QString stored;
    } cases[] = {
        {"plain secret", QStringLiteral("0123456789abcdef0123456789abcdef")},
        {"Base64 but too short", QStringLiteral("c2VjcmV0")},
        {"Base64 of enough bytes, not ours", QString::fromLatin1(QByteArray(40, 'k').toBase64())},
        {"tampered tag", QString::fromLatin1(tampered.toBase64())},
        {"Chinese text", QStringLiteral("店铺密钥")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(UnprotectSecret(c.stored).has_value()) << c.name;
        // ReadSecret hands back the stored text itself when it does not unprotect, even if it was
        // once a protected value.
        EXPECT_EQ(ReadSecret(c.stored), c.stored) << c.name;
    }
}

TEST_F(SecretStore, KeyFromAnotherUserDoesNotUnprotect)
{
    const QString stored = *ProtectSecret("abc");
    kx::test::TempDir other;
    qputenv("XDG_DATA_HOME", other.path().toUtf8());
    ForgetSecretKey();
    // Without this there might be no key in the new home at all, and the next check would pass for
    // that reason alone.
    ASSERT_TRUE(ProtectSecret("x").has_value()); // a different key there
    EXPECT_FALSE(UnprotectSecret(stored).has_value());
}

TEST_F(SecretStore, NoUsableKeyMeansNoProtectedValue)
{
    // The data home is a file: no key can be made, and the caller gets nothing
    // rather than a value it might write in clear.
    const QString blocker = dir.file("blocker");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("XDG_DATA_HOME", blocker.toUtf8());
    ForgetSecretKey();
    EXPECT_FALSE(ProtectSecret("abc").has_value());
}
