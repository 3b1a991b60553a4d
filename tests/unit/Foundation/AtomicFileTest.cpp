#include "Foundation/AtomicFile.h"

#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using quillmark::AtomicFile;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct Folder {
    Folder() : path(quillmark::test::testHome() + QStringLiteral("/files")) { QDir().mkpath(path); }
    QString file() const { return path + QStringLiteral("/data.json"); }
    QStringList entries() const { return QDir(path).entryList(QDir::Files | QDir::Hidden); }
    void place(const QByteArray& bytes) const
    {
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QString path;
};

} // namespace

TEST(AtomicFile, ReplacesTheEarlierFileWhole)
{
    Folder folder;
    folder.place(QByteArray(5000, 'o'));
    EXPECT_EQ(AtomicFile::write(folder.file(), "new"), std::nullopt);
    EXPECT_EQ(readAll(folder.file()), QByteArray("new"));
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("data.json")});
}

// A write the disk cannot take says why and leaves the earlier file as it was, whether the bytes
// fit in a stream buffer or not.
TEST(AtomicFile, AFullDiskLeavesTheEarlierFileAndSaysWhy)
{
    for (const qsizetype size : {qsizetype(150), qsizetype(200'000)}) {
        SCOPED_TRACE(size);
        Folder folder;
        folder.place("earlier");
        std::optional<QString> error;
        {
            quillmark::test::FileSizeLimit full(16);
            error = AtomicFile::write(folder.file(), QByteArray(size, 'x'));
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->isEmpty());
        EXPECT_EQ(readAll(folder.file()), QByteArray("earlier"));
        EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("data.json")}) << "no temporary file is left";
    }
}

TEST(AtomicFile, AMissingFolderIsAnError)
{
    const QString path = quillmark::test::testHome() + QStringLiteral("/gone/data.json");
    const std::optional<QString> error = AtomicFile::write(path, "x");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(QFile::exists(path));
}
