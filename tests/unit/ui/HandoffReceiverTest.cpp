// The window's end of the hand-over: an address from the browser connects, files
// from the file manager are queued for the host the index names, and the messages
// reach the window through its channel.
#include <functional>
#include <future>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/AppRegistry.h"
#include "core/TFilters.h"
#include "core/THosts.h"
#include "core/TQuickHosts.h"
#include "engine/TFTPWorker.h"
#include "platform/THandoffChannel.h"
#include "queue/TQueueItem.h"
#include "queue/TQueueManager.h"
#include "support/ScriptedFtpServer.h"
#include "ui/dialogs/TMessageDialog.h"
#include "ui/main/MainFormUnit.h"
#include "ui/main/THandoffReceiver.h"
#include "unit/queue/QueueTestSupport.h"

using namespace queuetest;
using namespace testsupport;

namespace {

class HandoffReceiverTest : public ::testing::Test
{
protected:
    HandoffReceiverTest()
    {
        TFilters::createGlobal();
        TMessageDialog::setAnswerer([](TMessageRequest& request) { request.Result = QMessageBox::Yes; });
        m_dialogs.setInterval(20);
        QObject::connect(&m_dialogs, &QTimer::timeout, [this] { answerDialog(); });
        m_dialogs.start();
    }
    ~HandoffReceiverTest() override
    {
        m_dialogs.stop();
        m_window.reset();
        TMessageDialog::setAnswerer(nullptr);
        TFilters::destroyGlobal();
    }

    TMainForm& window()
    {
        if (!m_window) {
            TMainForm::TServices services;
            services.openUrl = [](const QUrl&) { return true; };
            services.fatal = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
            m_window = std::make_unique<TMainForm>(services);
        }
        return *m_window;
    }

    // The destination dialog is answered with m_destination (nothing: Cancel).
    void answerDialog()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("DestinationDirectoryForm"))
            return;
        if (m_holdDialogMs > 0) {
            // Kept open a while, so that a second hand-over arrives meanwhile.
            if (!m_openSince.isValid()) {
                m_openSince.start();
                if (m_onDialogOpened)
                    std::exchange(m_onDialogOpened, nullptr)();
            }
            int open = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("DestinationDirectoryForm") && widget->isVisible())
                    ++open;
            m_mostOpen = std::max(m_mostOpen, open);
            if (m_openSince.elapsed() < m_holdDialogMs)
                return;
            m_openSince.invalidate();
        }
        ++m_destinationAsked;
        auto* combo = modal->findChild<QComboBox*>(QStringLiteral("DestinationDirectoryComboBox"));
        ASSERT_NE(combo, nullptr);
        if (!m_destination) {
            modal->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
            return;
        }
        combo->setEditText(*m_destination);
        modal->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    }

    THost storedHost(const QString& name, const QString& initialDirectory = QString())
    {
        THost host;
        host.CommonName = name;
        host.Hostname = QStringLiteral("127.0.0.1");
        host.Port = 1;
        host.Username = QStringLiteral("bob");
        host.InitialRemoteDirectory = initialDirectory;
        host.NewHostID();
        window();
        EXPECT_TRUE(Hosts()->UpdateHost(host));
        return host;
    }
    // The registry's host list, in its enumeration order.
    QStringList mirror() const { return OpenAppRegistry()->subKeys(THosts::kRegistryKey); }

    QString localFile(const QString& name)
    {
        const QString path = m_env.local(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
        return path;
    }
    QList<TQueueItem*> items() const { return QueueManager()->Items(); }

    QueueEnvironment m_env;
    std::unique_ptr<TMainForm> m_window;
    QTimer m_dialogs;
    std::optional<QString> m_destination;
    int m_holdDialogMs = 0;
    QElapsedTimer m_openSince;
    int m_mostOpen = 0;
    std::function<void()> m_onDialogOpened;
    int m_destinationAsked = 0;
};

} // namespace

TEST_F(HandoffReceiverTest, AnAddressWithoutUserConnectsAnonymouslyToTheDirectoryOfTheFile)
{
    ScriptedFtpServer server;
    server.fs().addFile("/pub/sub/file.txt", "x");
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/pub/sub/file.txt").arg(server.port());
    window().ReceiveBrowserURL(url.toUtf8());
    EXPECT_TRUE(window().state().host().IsAnonymous);
    EXPECT_EQ(window().state().host().InitialRemoteDirectory, QStringLiteral("/pub/sub/"));
    EXPECT_EQ(window().state().host().CommonName, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return window().state().loggedIn() && !window().state().busy(); }))
        << server.conversation();
    EXPECT_EQ(window().worker().CurrentDir(), QStringLiteral("/pub/sub"));
    // The address is kept in the quick-connect list.
    ASSERT_EQ(QuickHosts()->count(), 1);
    EXPECT_EQ(QuickHosts()->hosts()[0]->Port, server.port());
    EXPECT_TRUE(QuickHosts()->hosts()[0]->IsAnonymous);
}

TEST_F(HandoffReceiverTest, AnAddressWithUserAndPasswordLogsInAsThatUser)
{
    ScriptedFtpServer server;
    server.setAccount("alice", "s3cret");
    server.fs().addFile("/dir/file", "x");
    window().ReceiveBrowserURL(
        QStringLiteral("ftp://alice:s3cret@127.0.0.1:%1/dir/file").arg(server.port()).toUtf8());
    EXPECT_FALSE(window().state().host().IsAnonymous);
    ASSERT_TRUE(waitFor([&] { return window().state().loggedIn() && !window().state().busy(); }))
        << server.conversation();
    EXPECT_EQ(window().worker().CurrentDir(), QStringLiteral("/dir"));

    // An address with a line break in it never reaches the server.
    const int before = QuickHosts()->count();
    window().ReceiveBrowserURL("ftp://127.0.0.1/\r\nDELE x");
    EXPECT_EQ(QuickHosts()->count(), before);
}

TEST_F(HandoffReceiverTest, TheHostIndexCountsTheRegistryListNotTheStore)
{
    std::vector<THost> hosts;
    for (const char* name : {"one", "two", "three", "four"})
        hosts.push_back(storedHost(QString::fromLatin1(name), QStringLiteral("/in/")));
    const QStringList ids = mirror();
    ASSERT_EQ(ids.size(), 4);
    // The index of the host that is last in the registry's list.
    const QString lastId = ids.last();
    const QString file = localFile(QStringLiteral("up/a.txt"));

    m_destination = QStringLiteral("/target/");
    window().ReceiveExplorerFiles(3, QFile::encodeName(file) + "\r\n");
    EXPECT_EQ(m_destinationAsked, 1);
    ASSERT_EQ(items().size(), 1) << "a trailing CR LF adds no empty file";
    const TQueueItem* item = items()[0];
    EXPECT_EQ(item->Host.HostIDText(), lastId);
    EXPECT_EQ(item->RemoteRoot, QStringLiteral("/target/"));
    EXPECT_EQ(item->LocalRoot, m_env.local(QStringLiteral("up/")));
    EXPECT_EQ(item->LocalFilename, file);
    EXPECT_FALSE(item->TransferDirection);
    EXPECT_TRUE(item->Active);

    // Out of range, negative and unknown IDs end the hand-over without a question.
    window().ReceiveExplorerFiles(4, QFile::encodeName(file));
    window().ReceiveExplorerFiles(-1, QFile::encodeName(file));
    OpenAppRegistry()->writeString(THosts::kRegistryKey +
                                       QStringLiteral("\\{00000000-0000-0000-0000-000000000000}"),
                                   QString(), QStringLiteral("gone"));
    ASSERT_EQ(mirror().first(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    window().ReceiveExplorerFiles(0, QFile::encodeName(file));
    EXPECT_EQ(m_destinationAsked, 1);
    EXPECT_EQ(items().size(), 1);

    // Without the host list nothing happens either.
    OpenAppRegistry()->deleteKey(THosts::kRegistryKey);
    window().ReceiveExplorerFiles(0, QFile::encodeName(file));
    EXPECT_EQ(m_destinationAsked, 1);
}

TEST_F(HandoffReceiverTest, AnEmptyDestinationUploadsIntoTheInitialOrTheLoginDirectory)
{
    storedHost(QStringLiteral("with"), QStringLiteral("/initial/"));
    const QString a = localFile(QStringLiteral("a.txt"));
    const QString b = localFile(QStringLiteral("b c.txt"));
    m_destination = QString();
    window().ReceiveExplorerFiles(0, QFile::encodeName(a) + "\r\n" + QFile::encodeName(b));
    ASSERT_EQ(items().size(), 2);
    EXPECT_EQ(items()[0]->RemoteRoot, QStringLiteral("/initial/"));
    EXPECT_EQ(items()[1]->LocalFilename, b);

    QueueManager()->ClearQueue();
    Hosts()->Reload();
    THost without = *Hosts()->hosts()[0];
    without.InitialRemoteDirectory.clear();
    ASSERT_TRUE(Hosts()->UpdateHost(without));
    window().ReceiveExplorerFiles(0, QFile::encodeName(a));
    ASSERT_EQ(items().size(), 1);
    EXPECT_TRUE(items()[0]->RemoteRoot.isEmpty() || items()[0]->RemoteRoot == QStringLiteral("/") ||
                items()[0]->RemoteRoot == QStringLiteral("./"))
        << items()[0]->RemoteRoot.toStdString();
    EXPECT_FALSE(items()[0]->RemoteRoot.contains(QStringLiteral("initial")));
}

TEST_F(HandoffReceiverTest, ACancelledDestinationQueuesNothingAndAMissingFileSkipsOnlyItself)
{
    storedHost(QStringLiteral("host"), QStringLiteral("/in/"));
    const QString a = localFile(QStringLiteral("a.txt"));
    m_destination.reset();
    window().ReceiveExplorerFiles(0, QFile::encodeName(a));
    EXPECT_EQ(m_destinationAsked, 1);
    EXPECT_TRUE(items().isEmpty());

    m_destination = QStringLiteral("/d/");
    window().ReceiveExplorerFiles(0, QFile::encodeName(m_env.local(QStringLiteral("gone.txt"))) + "\r\n" +
                                         QFile::encodeName(a));
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0]->LocalFilename, a);
}

TEST_F(HandoffReceiverTest, MessagesThroughTheChannelReachTheWindow)
{
    storedHost(QStringLiteral("host"), QStringLiteral("/in/"));
    ASSERT_NE(window().handoffReceiver(), nullptr);
    ASSERT_TRUE(window().handoffReceiver()->isListening());
    const platform::THandoffChannel channel(m_env.dataFolder());
    EXPECT_EQ(channel.serverName(), window().handoffReceiver()->channel().serverName());

    const QString a = localFile(QStringLiteral("a.txt"));
    m_destination = QStringLiteral("/via/");
    const QByteArray block = QFile::encodeName(a) + "\r\n";
    auto sent = std::async(std::launch::async, [&] {
        QString error;
        return channel.send(platform::WM_EXPLORERFILES, 0, &block, &error);
    });
    ASSERT_TRUE(waitFor([&] { return items().size() == 1; }));
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(items()[0]->RemoteRoot, QStringLiteral("/via/"));
}

TEST_F(HandoffReceiverTest, HandOversAreTakenOneAtATimeInTheirOrder)
{
    storedHost(QStringLiteral("host"), QStringLiteral("/in/"));
    const platform::THandoffChannel channel(m_env.dataFolder());
    const QString a = localFile(QStringLiteral("a.txt"));
    const QString b = localFile(QStringLiteral("b.txt"));
    m_destination = QStringLiteral("/d/");
    m_holdDialogMs = 400;
    const auto send = [&channel](const QString& file) {
        return std::async(std::launch::async, [&channel, file] {
            const QByteArray block = QFile::encodeName(file);
            QString error;
            return channel.send(platform::WM_EXPLORERFILES, 0, &block, &error);
        });
    };
    // The second arrives while the first one's dialog is open.
    std::future<bool> second;
    m_onDialogOpened = [&] { second = send(b); };
    auto first = send(a);
    ASSERT_TRUE(waitFor([&] { return items().size() == 2; }));
    EXPECT_TRUE(first.get());
    ASSERT_TRUE(second.valid());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(m_mostOpen, 1) << "the second dialog waited for the first";
    EXPECT_EQ(m_destinationAsked, 2);
    EXPECT_EQ(items()[0]->LocalFilename, a);
    EXPECT_EQ(items()[1]->LocalFilename, b);
}
