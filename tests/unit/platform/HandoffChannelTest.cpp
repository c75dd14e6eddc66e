#include "platform/THandoffChannel.h"
#include "platform/THandoffServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QSharedMemory>
#include <QTemporaryDir>

using namespace platform;

namespace {

struct TReceived
{
    int message = -1;
    qint64 wParam = -1;
    QByteArray block;
    bool valid = false;
};

// Runs the sender on a thread of its own while the server's events are handled
// here, as the window's event loop would.
bool sendAndReceive(const THandoffChannel& channel, THandoffServer& server, int message, qint64 wParam,
                    const QByteArray* block, std::vector<TReceived>& received, QString* error = nullptr)
{
    QObject context;
    QObject::connect(&server, &THandoffServer::received, &context,
                     [&received](int m, qint64 w, const QByteArray& b, bool v) {
                         received.push_back({m, w, b, v});
                     });
    std::optional<QByteArray> copy;
    if (block)
        copy = *block;
    auto result = std::async(std::launch::async, [&channel, message, wParam, copy] {
        QString reason;
        const bool ok = channel.send(message, wParam, copy ? &*copy : nullptr, &reason, 5000);
        return std::make_pair(ok, reason);
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    const auto [ok, reason] = result.get();
    if (error)
        *error = reason;
    return ok;
}

class HandoffChannelTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
};

TEST_F(HandoffChannelTest, UrlBlockAndMessageReachTheServer)
{
    THandoffChannel channel(m_dir.path());
    THandoffServer server(channel);
    ASSERT_TRUE(server.listen());
    EXPECT_TRUE(channel.isListening());

    std::vector<TReceived> received;
    QString error;
    const QByteArray url = *EncodeUrlBlock(QStringLiteral("ftp://user:pass@127.0.0.1:2121/dir/file"), &error);
    ASSERT_TRUE(sendAndReceive(channel, server, WM_BROWSERURL, 0, &url, received, &error))
        << error.toStdString();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, 0x4C5);
    EXPECT_TRUE(received[0].valid);
    EXPECT_EQ(received[0].block, url);

    // The files message carries the host index as its WParam; the second block
    // is separate from the first.
    const QByteArray files =
        *EncodeFilesBlock({QStringLiteral("/home/u/a b.txt"), QStringLiteral("/home/u/ä.bin")}, &error);
    EXPECT_EQ(files, QByteArray("/home/u/a b.txt\r\n/home/u/\xC3\xA4.bin"));
    ASSERT_TRUE(sendAndReceive(channel, server, WM_EXPLORERFILES, 7, &files, received, &error));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].message, 0x4C6);
    EXPECT_EQ(received[1].wParam, 7);
    EXPECT_EQ(SplitFileList(received[1].block),
              QStringList({QStringLiteral("/home/u/a b.txt"), QStringLiteral("/home/u/ä.bin")}));

    // A bare "show" carries no block.
    ASSERT_TRUE(sendAndReceive(channel, server, kShowWindow, 0, nullptr, received, &error));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].message, kShowWindow);
    EXPECT_TRUE(received[2].block.isEmpty());
}

TEST_F(HandoffChannelTest, BlocksHaveTheirNamesAndSizes)
{
    THandoffChannel channel(m_dir.path());
    EXPECT_TRUE(channel.blockKey(kUrlBlockName).startsWith(QStringLiteral("VFTPURL-")));
    EXPECT_TRUE(channel.blockKey(kFilesBlockName).startsWith(QStringLiteral("VFTPFILES-")));
    EXPECT_EQ(THandoffChannel::blockSize(kUrlBlockName), 260);
    EXPECT_EQ(THandoffChannel::blockSize(kFilesBlockName), 32768);
    EXPECT_STREQ(THandoffChannel::blockNameFor(WM_BROWSERURL), "VFTPURL");
    EXPECT_STREQ(THandoffChannel::blockNameFor(WM_EXPLORERFILES), "VFTPFILES");

    // Another data folder is another channel.
    QTemporaryDir other;
    THandoffChannel second(other.path());
    EXPECT_NE(channel.serverName(), second.serverName());
    EXPECT_NE(channel.blockKey(kUrlBlockName), second.blockKey(kUrlBlockName));

    // The block the window reads is the one the sender created, of the full size.
    QSharedMemory memory(channel.blockKey(kFilesBlockName));
    ASSERT_TRUE(memory.create(kFilesBlockSize));
    EXPECT_GE(memory.size(), kFilesBlockSize);
    std::memcpy(memory.data(), "/a\r\n/b\r\n", 9);
    EXPECT_EQ(channel.readBlock(kFilesBlockName), QByteArray("/a\r\n/b\r\n"));
    // No NUL within the block: not a valid hand-over.
    std::memset(memory.data(), 'x', std::size_t(memory.size()));
    EXPECT_FALSE(channel.readBlock(kFilesBlockName).has_value());
    // No block at all reads as empty text.
    EXPECT_EQ(channel.readBlock(kUrlBlockName), QByteArray());
}

TEST_F(HandoffChannelTest, EncodingRefusesWhatDoesNotFitOrChangesMeaning)
{
    QString error;
    EXPECT_TRUE(EncodeUrlBlock(QString(259, u'a'), &error).has_value());
    EXPECT_FALSE(EncodeUrlBlock(QString(260, u'a'), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(EncodeUrlBlock(QStringLiteral("ftp://h/a\r\nDELE x"), &error).has_value());
    // Multi-byte characters count by their bytes.
    EXPECT_FALSE(EncodeUrlBlock(QString(130, u'ä'), &error).has_value());

    EXPECT_FALSE(EncodeFilesBlock({QStringLiteral("/tmp/a\nb")}, &error).has_value());
    EXPECT_FALSE(EncodeFilesBlock({QString()}, &error).has_value());
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many.append(QStringLiteral("/tmp/") + QString(80, u'f') + QString::number(i));
    EXPECT_FALSE(EncodeFilesBlock(many, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("fewer files")));

    EXPECT_FALSE(DecodeUrlBlock("ftp://h/\r\nQUIT").has_value());
    EXPECT_EQ(DecodeUrlBlock("ftp://h/d/"), QStringLiteral("ftp://h/d/"));
}

TEST_F(HandoffChannelTest, FileListSplitsWithoutEmptyEntries)
{
    EXPECT_EQ(SplitFileList("/a/b.txt\r\n/c d/e\r\n"),
              QStringList({QStringLiteral("/a/b.txt"), QStringLiteral("/c d/e")}));
    EXPECT_EQ(SplitFileList("/a\r\n\r\n/b"), QStringList({QStringLiteral("/a"), QStringLiteral("/b")}));
    EXPECT_EQ(SplitFileList("/a\n/b\n"), QStringList({QStringLiteral("/a"), QStringLiteral("/b")}));
    EXPECT_TRUE(SplitFileList("").isEmpty());
    EXPECT_TRUE(SplitFileList("\r\n").isEmpty());

    const char text[] = {'/', 'x', '\0', '/', 'y'};
    EXPECT_EQ(BlockText(text, 5), QByteArray("/x"));
    EXPECT_FALSE(BlockText(text, 2).has_value());
    EXPECT_FALSE(BlockText(nullptr, 5).has_value());
}

TEST_F(HandoffChannelTest, SenderFailsClearlyWithoutAWindow)
{
    THandoffChannel channel(m_dir.path());
    EXPECT_FALSE(channel.isListening(200));
    EXPECT_FALSE(channel.waitUntilListening(300));
    const QByteArray url("ftp://h/");
    QString error;
    EXPECT_FALSE(channel.send(WM_BROWSERURL, 0, &url, &error, 300));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(HandoffChannelTest, ServerRefusesGarbageAndReplacesAStaleSocket)
{
    THandoffChannel channel(m_dir.path());
    // A file left behind at the socket's place by a run that ended without
    // closing it: nobody answers there.
    {
        QFile leftOver(channel.serverName());
        ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    }
    THandoffServer server(channel);
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();

    // A second window of the same channel does not take the socket over.
    THandoffServer second(channel);
    std::vector<TReceived> received;
    QObject::connect(&second, &THandoffServer::received, [&received] { received.push_back({}); });
    EXPECT_FALSE(second.listen());

    std::vector<TReceived> got;
    EXPECT_FALSE(sendAndReceive(channel, server, 12345, 0, nullptr, got, &error));
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(received.empty());
}

} // namespace
