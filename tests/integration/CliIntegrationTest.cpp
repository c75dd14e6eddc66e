// vantor-ftp-cli as a user runs it: ls, get and put by URL, and ls with a stored
// host, against each real server, plain and with explicit TLS.
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/THost.h"
#include "core/THosts.h"
#include "support/RealServers.h"
#include "support/qt/CliProcess.h"

using namespace testsupport;

namespace {

class CliIntegrationTest : public ::testing::TestWithParam<RealServerCase>
{
protected:
    CliIntegrationTest()
        : m_server(realServer(GetParam().kind))
    {}

    CliRun run(QStringList args) const
    {
        args.prepend(m_data.path());
        args.prepend(QStringLiteral("--data-dir"));
        if (GetParam().tls) {
            args << QStringLiteral("--trust-fingerprint")
                 << QString::fromStdString(realServerCertificateFingerprint());
        }
        return runCli(args, {}, 120000);
    }

    // ftp://bob:bobpass@127.0.0.1:PORT/path, with --tls for the TLS cases.
    QStringList url(const std::string& path) const
    {
        QStringList words{QString::fromStdString("ftp://" + m_server.user + ":" + m_server.password + "@" +
                                                 m_server.host + ":" + std::to_string(m_server.port) + path)};
        if (GetParam().tls)
            words << QStringLiteral("--tls");
        return words;
    }

    // A remote folder of this case's own: the servers are shared by the cases.
    std::string caseDir() const { return "/cli-" + std::string(GetParam().tls ? "tls" : "plain"); }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    RealServer m_server;
    QTemporaryDir m_data;
    QTemporaryDir m_local;
};

bool hasLine(const std::string& out, const std::string& start, const std::string& end)
{
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t eol = out.find('\n', pos);
        const std::string line = out.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        if (line.rfind(start, 0) == 0 && line.size() >= end.size() &&
            line.compare(line.size() - end.size(), end.size(), end) == 0)
            return true;
        if (eol == std::string::npos)
            break;
        pos = eol + 1;
    }
    return false;
}

TEST_P(CliIntegrationTest, ListsGetsAndPuts)
{
    ASSERT_TRUE(realServerReachable(m_server));

    CliRun ls = run(QStringList{"ls"} + url("/dir/"));
    ASSERT_EQ(ls.exitCode, 0) << ls.err;
    EXPECT_TRUE(hasLine(ls.out, "-\t12\t", "\tfile.txt")) << ls.out;
    EXPECT_TRUE(hasLine(ls.out, "d\t", "\tsubdir")) << ls.out;

    CliRun get = run(QStringList{"get"} + url("/dir/file.txt") + QStringList{m_local.filePath("in") + "/"});
    ASSERT_EQ(get.exitCode, 0) << get.err << get.out;
    EXPECT_EQ(read(m_local.filePath("in/file.txt")), "hello world\n");
    // A target that is not a directory names the copy, as with cp.
    get = run(QStringList{"get"} + url("/dir/file.txt") + QStringList{m_local.filePath("copy.txt")});
    ASSERT_EQ(get.exitCode, 0) << get.err << get.out;
    EXPECT_EQ(read(m_local.filePath("copy.txt")), "hello world\n");

    QByteArray payload(300000, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 7919) >> 3);
    {
        QFile f(m_local.filePath("up.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(payload);
    }
    // The servers outlive one run of the suite: what an earlier run left is replaced.
    CliRun put =
        run(QStringList{"put", m_local.filePath("up.bin"), "--exists", "overwrite"} + url(caseDir() + "/"));
    ASSERT_EQ(put.exitCode, 0) << put.err << put.out;
    EXPECT_EQ(read(QString::fromStdString(m_server.root + caseDir() + "/up.bin")), payload);
    put = run(QStringList{"put", m_local.filePath("up.bin"), "--exists", "overwrite"} +
              url(caseDir() + "/renamed.bin"));
    ASSERT_EQ(put.exitCode, 0) << put.err << put.out;
    EXPECT_EQ(read(QString::fromStdString(m_server.root + caseDir() + "/renamed.bin")), payload);
}

TEST_P(CliIntegrationTest, ListsAStoredHostByName)
{
    ASSERT_TRUE(realServerReachable(m_server));
    const QString name = QStringLiteral("Stored ") + QString::fromStdString(m_server.name);
    {
        THosts hosts(m_data.filePath(QStringLiteral("Hosts.xml")));
        THost host;
        host.CommonName = name;
        host.Hostname = QString::fromStdString(m_server.host);
        host.Port = m_server.port;
        host.Username = QString::fromStdString(m_server.user);
        host.Password = QString::fromStdString(m_server.password);
        host.UseSSL = GetParam().tls;
        ASSERT_TRUE(hosts.UpdateHost(host));
    }
    CliRun ls = run({"ls", "--host", name, "/dir/"});
    ASSERT_EQ(ls.exitCode, 0) << ls.err;
    EXPECT_TRUE(hasLine(ls.out, "-\t12\t", "\tfile.txt")) << ls.out;
}

INSTANTIATE_TEST_SUITE_P(RealServers, CliIntegrationTest, ::testing::ValuesIn(allRealServerCases()),
                         realServerCaseName);

} // namespace
