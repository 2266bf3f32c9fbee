// Settings-file access.

#include "data/IniFile.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "text/Gbk.h"

#include <QFile>

#include <sys/stat.h>

using namespace kx;

namespace {


// Puts small settings files into a temporary folder and checks what IniReadString and
// IniWriteString make of them. Lookups match section and key in any mix of case, drop blanks
// around a value, and give an empty string when the key, the section or the file is missing. A
// write replaces or adds one value, leaves the other values readable, creates the file if need be
// and tells success through its result. A written file also ends up with owner-only permissions,
// and files in GBK can be read.
TEST(IniFile, ReadsIgnoringCaseOfSectionAndKey)
{
    test::TempDir dir;
    const QString ini = dir.file(QStringLiteral("Kaixun.INI"));
    EXPECT_TRUE(test::writeBytes(ini, "; comment\r\n[Database]\r\nDataType=ACCESS\r\nDbName = kaixun.db \r\n[TaiTou]\r\nDataType=other\r\n"));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("database"), QStringLiteral("datatype")), QStringLiteral("ACCESS"));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("DATABASE"), QStringLiteral("DbName")), QStringLiteral("kaixun.db"));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("TaiTou"), QStringLiteral("DataType")), QStringLiteral("other"));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("Database"), QStringLiteral("Server")), QString());
    EXPECT_EQ(IniReadString(ini, QStringLiteral("Nope"), QStringLiteral("DataType")), QString());
    EXPECT_EQ(IniReadString(dir.file(QStringLiteral("missing.ini")), QStringLiteral("Database"), QStringLiteral("DataType")), QString());
}

TEST(IniFile, WriteKeepsTheRestAndReplacesInPlace)
{
    test::TempDir dir;
    const QString ini = dir.file(QStringLiteral("a.ini"));
    // The blank line and the [Self] section stand after [Database] on purpose: a new Database key
    // simply appended at the end of the file would land in [Self].
    EXPECT_TRUE(test::writeBytes(ini, "[Database]\nServer=old\nport=1\n\n[Self]\nX=1\n"));
    // Section and key are spelled in another case than in the file. The write still has to find
    // "Server=old", or the read below would give the old value.
    EXPECT_TRUE(IniWriteString(ini, QStringLiteral("DATABASE"), QStringLiteral("server"), QStringLiteral("新服务器")));
    EXPECT_TRUE(IniWriteString(ini, QStringLiteral("Database"), QStringLiteral("DbName"), QStringLiteral("kx")));
    // Neither the section nor the key exists yet, so this write has to add both.
    EXPECT_TRUE(IniWriteString(ini, QStringLiteral("TaiTou"), QStringLiteral("采购单抬头"), QStringLiteral("抬头")));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("Database"), QStringLiteral("Server")), QStringLiteral("新服务器"));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("Database"), QStringLiteral("port")), QStringLiteral("1"));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("Database"), QStringLiteral("DbName")), QStringLiteral("kx"));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("Self"), QStringLiteral("X")), QStringLiteral("1"));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("TaiTou"), QStringLiteral("采购单抬头")), QStringLiteral("抬头"));
    // The new key went into its own section, not the next one.
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_LT(text.indexOf(QStringLiteral("DbName=kx")), text.indexOf(QStringLiteral("[Self]")));
}

TEST(IniFile, WriteCreatesMissingFileAndFailsWhereItCannot)
{
    test::TempDir dir;
    const QString ini = dir.file(QStringLiteral("new.ini"));
    EXPECT_TRUE(IniWriteString(ini, QStringLiteral("Database"), QStringLiteral("DataType"), QStringLiteral("ACCESS")));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("Database"), QStringLiteral("DataType")), QStringLiteral("ACCESS"));
    // Missing parent folders are not created; the write reports false.
    EXPECT_FALSE(IniWriteString(dir.file(QStringLiteral("no/such/folder/x.ini")), QStringLiteral("A"), QStringLiteral("B"),
                                QStringLiteral("C")));
}

// The settings file holds the enciphered database password: a new file and
// an existing one left readable by others are both written owner-only.
TEST(IniFile, WriteLeavesTheFileReadableByItsOwnerOnly)
{
    test::TempDir dir;
    const QString created = dir.file(QStringLiteral("new.ini"));
    const QString existing = dir.file(QStringLiteral("old.ini"));
    ASSERT_TRUE(test::writeBytes(existing, "[Database]\npassword=x\n"));
    // Starts the existing file at mode 0644, so the check below sees the write narrow it and not
    // just a file that was narrow already.
    ASSERT_TRUE(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
    for (const QString& ini : {created, existing}) {
        SCOPED_TRACE(ini.toStdString());
        ASSERT_TRUE(IniWriteString(ini, QStringLiteral("Database"), QStringLiteral("password"), QStringLiteral("enciphered")));
        // The word struct is needed because the function stat has the same name and hides the
        // type.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
        // The mask keeps the nine permission bits. 0600 is read and write for the owner and
        // nothing for group and others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST(IniFile, GbkFileIsRead)
{
    test::TempDir dir;
    const QString ini = dir.file(QStringLiteral("gbk.ini"));
    // ASCII has the same bytes in GBK, so the section line can be written as it is. The key is
    // Chinese too, so it must be decoded before the lookup can match it.
    EXPECT_TRUE(test::writeBytes(ini, "[TaiTou]\r\n" + text::toGbk(QStringLiteral("订单抬头=凯迅网店")) + "\r\n"));
    EXPECT_EQ(IniReadString(ini, QStringLiteral("TaiTou"), QStringLiteral("订单抬头")), QStringLiteral("凯迅网店"));
}

} // namespace
