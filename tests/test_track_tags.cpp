// Tag texts as the desktop shows them: UTF-8 as it is, old Chinese tags in
// GB18030 made readable, Latin-1 left alone; covers kept once by their bytes.
#include "test_support.h"
#include "track_tags.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using kelvari::desktop::StoreCover;
using kelvari::desktop::TagsToolTip;
using kelvari::desktop::TagText;
using kelvari::desktop::TrackTags;

namespace {

TEST(TrackTags, WhatEachTagsBytesReadAs) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Plain ASCII", QStringLiteral("Plain ASCII")},
        {"歌手 Café", QStringLiteral("歌手 Café")}, // UTF-8
        // GB18030 bytes (not UTF-8): 邓丽君.
        {"\xb5\xcb\xc0\xf6\xbe\xfd", QStringLiteral("邓丽君")},
        // The same bytes as ID3's Latin-1 reader hands them over, as UTF-8.
        {QString::fromLatin1("\xb5\xcb\xc0\xf6\xbe\xfd").toUtf8(), QStringLiteral("邓丽君")},
        // Latin-1 that is not of that shape stays Latin-1, as bytes or as UTF-8.
        {"Mot\xf6rhead", QString::fromLatin1("Mot\xf6rhead")},
        {QString::fromLatin1("Mot\xf6rhead").toUtf8(), QString::fromLatin1("Mot\xf6rhead")},
        {QString::fromLatin1("Caf\xe9").toUtf8(), QString::fromLatin1("Caf\xe9")},
        // Neither UTF-8 nor GB18030: kept byte for byte.
        {"ab\xff\xff", QString::fromLatin1("ab\xff\xff")},
        {"", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagText(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(TrackTags, TheToolTipLeavesOutWhatIsMissing) {
    TrackTags tags;
    EXPECT_EQ(TagsToolTip(tags), QString());
    tags.album = QStringLiteral("专辑");
    EXPECT_EQ(TagsToolTip(tags), QString()); // an album alone says nothing of the track
    tags.title = QStringLiteral("歌名");
    EXPECT_EQ(TagsToolTip(tags), QStringLiteral("歌名 (专辑)"));
    tags.artist = QStringLiteral("歌手");
    EXPECT_EQ(TagsToolTip(tags), QStringLiteral("歌手 — 歌名 (专辑)"));
    tags.album.clear();
    EXPECT_EQ(TagsToolTip(tags), QStringLiteral("歌手 — 歌名"));
}

TEST(TrackTags, ACoverIsKeptOnceByItsBytes) {
    kelvari::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.file("cache/covers"));
    TrackTags tags;
    EXPECT_EQ(StoreCover(tags, folder), QString()); // no cover, no file
    EXPECT_FALSE(QFileInfo::exists(folder));
    tags.cover = QByteArray("\x89PNG not really", 15);
    tags.cover_suffix = QStringLiteral("png");
    const QString path = StoreCover(tags, folder);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(QStringLiteral(".png")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), tags.cover);
    const QDateTime written = QFileInfo(path).lastModified();
    // The same bytes again: the same file, not written again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(StoreCover(tags, folder), path);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    // Other bytes: another file.
    tags.cover += 'x';
    EXPECT_NE(StoreCover(tags, folder), path);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

} // namespace
