// Passwords of vantor-ftp-cli, run as a process against the scripted server: a
// URL naming only the user takes the password from VANTOR_FTP_PASSWORD, ~/.netrc
// or the terminal, and no password is ever printed.
#include <string>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/ScriptedFtpServer.h"
#include "support/qt/CliProcess.h"
#include "unit/ftp/SilentServer.h"

using namespace testsupport;

namespace {

class CmdPasswordTest : public ::testing::Test
{
protected:
    CmdPasswordTest() { server.setAccount("bob", "s3cret"); }

    QString url(const std::string& credentials, const std::string& path = "/") const
    {
        std::string u = server.url(path);
        u.insert(std::string("ftp://").size(), credentials);
        return QString::fromStdString(u);
    }
    QProcessEnvironment environment(const QString& password = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VANTOR_FTP_PASSWORD"));
        if (!password.isNull())
            env.insert(QStringLiteral("VANTOR_FTP_PASSWORD"), password);
        env.insert(QStringLiteral("HOME"), m_home.path());
        return env;
    }
    CliRun run(const QStringList& args, const QProcessEnvironment& env) const
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("VANTOR_BINARY_DIR") + QStringLiteral("/bin/vantor-ftp-cli"),
                QStringList{QStringLiteral("--data-dir"), m_data.path()} + args);
        CliRun r;
        if (!p.waitForStarted(10000))
            return r;
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        r.exitCode = p.exitCode();
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    void writeNetrc(const QByteArray& text, QFile::Permissions permissions) const
    {
        QFile f(m_home.filePath(QStringLiteral(".netrc")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        ASSERT_TRUE(f.setPermissions(permissions));
    }
    bool sawPassword(const std::string& password) const
    {
        for (const std::string& c : server.commands())
            if (c == "PASS " + password)
                return true;
        return false;
    }
    static bool contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

    ScriptedFtpServer server;
    QTemporaryDir m_home;
    QTemporaryDir m_data;
};

TEST_F(CmdPasswordTest, AUserWithoutAPasswordFailsClearlyWithoutATerminal)
{
    const CliRun r = run({QStringLiteral("ls"), url("bob@")}, environment());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "no password for bob@127.0.0.1")) << r.err;
    EXPECT_TRUE(contains(r.err, "VANTOR_FTP_PASSWORD")) << r.err;
    EXPECT_EQ(server.sessionCount(), 0) << "no empty password is sent";
    // "user:@" is an empty password given on purpose.
    server.setAccount("bob", "");
    const CliRun empty = run({QStringLiteral("ls"), url("bob:@")}, environment());
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
}

TEST_F(CmdPasswordTest, ThePasswordComesFromTheEnvironmentOrNetrc)
{
    CliRun r = run({QStringLiteral("ls"), url("bob@")}, environment(QStringLiteral("s3cret")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(sawPassword("s3cret"));

    writeNetrc("machine example.org login bob password wrong\n"
               "machine 127.0.0.1 login alice password nope\n"
               "machine 127.0.0.1\n  login bob\n  password s3cret\n"
               "default login bob password alsowrong\n",
               QFile::ReadOwner | QFile::WriteOwner);
    server.clearTranscript();
    r = run({QStringLiteral("-v"), QStringLiteral("ls"), url("bob@")}, environment());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(sawPassword("s3cret")) << server.conversation();
    EXPECT_FALSE(contains(r.err, "s3cret")) << r.err;

    // A file others can read is not trusted with passwords.
    writeNetrc("machine 127.0.0.1 login bob password s3cret\n",
               QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    server.clearTranscript();
    r = run({QStringLiteral("ls"), url("bob@")}, environment());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, ".netrc can be read by others")) << r.err;
    EXPECT_FALSE(sawPassword("s3cret"));
}

TEST_F(CmdPasswordTest, ThePasswordIsAskedOnTheTerminalWithoutEcho)
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "no script(1) to give the tool a terminal";
    QProcess p;
    p.setProcessEnvironment(environment());
    const QString command = qEnvironmentVariable("VANTOR_BINARY_DIR") +
                            QStringLiteral("/bin/vantor-ftp-cli") + QStringLiteral(" --data-dir '") +
                            m_data.path() + QStringLiteral("' ls '") + url("bob@") + QLatin1Char('\'');
    p.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    ASSERT_TRUE(p.waitForStarted(10000));
    QByteArray seen;
    QDeadlineTimer deadline(30000);
    while (!seen.contains("Password for bob@127.0.0.1: ") && !deadline.hasExpired() &&
           p.waitForReadyRead(1000))
        seen += p.readAll();
    ASSERT_TRUE(seen.contains("Password for bob@127.0.0.1: ")) << seen.toStdString();
    p.write("s3cret\n");
    ASSERT_TRUE(p.waitForFinished(30000));
    seen += p.readAll();
    EXPECT_EQ(p.exitCode(), 0) << seen.toStdString();
    EXPECT_TRUE(sawPassword("s3cret"));
    EXPECT_FALSE(seen.contains("s3cret")) << "echoed: " << seen.toStdString();
}

TEST_F(CmdPasswordTest, MessagesShowAURLWithThePasswordMasked)
{
    const CliRun bad =
        run({QStringLiteral("ls"), QStringLiteral("ftp://bob:s3cret@127.0.0.1:99999/")}, environment());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(contains(bad.err, "ftp://bob:****@127.0.0.1:99999/")) << bad.err;
    EXPECT_FALSE(contains(bad.err, "s3cret")) << bad.err;
    const CliRun ftps =
        run({QStringLiteral("get"), QStringLiteral("ftps://bob:s3cret@127.0.0.1/f"), m_data.path()},
            environment());
    EXPECT_EQ(ftps.exitCode, 2);
    EXPECT_TRUE(contains(ftps.err, "ftps:// (implicit TLS) is not offered")) << ftps.err;
    EXPECT_TRUE(contains(ftps.err, "--tls")) << ftps.err;
    EXPECT_FALSE(contains(ftps.err, "s3cret")) << ftps.err;
}

} // namespace

TEST_F(CmdPasswordTest, APasswordGivenInTheUrlIsBlankedInTheProcessArguments)
{
    // A server that never greets keeps the tool running while its arguments are read.
    SilentServer silent;
    const QString secretUrl = QStringLiteral("ftp://bob:s3cretpw@127.0.0.1:%1/dir/").arg(silent.port());
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(qEnvironmentVariable("VANTOR_BINARY_DIR") + QStringLiteral("/bin/vantor-ftp-cli"),
            {QStringLiteral("--data-dir"), m_data.path(), QStringLiteral("ls"), secretUrl});
    ASSERT_TRUE(p.waitForStarted(10000));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
    QByteArray seen;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (cmdline.open(QIODevice::ReadOnly)) {
            seen = cmdline.readAll();
            cmdline.close();
        }
        if (seen.contains("***"))
            break;
        p.waitForFinished(20);
    }
    p.kill();
    p.waitForFinished(5000);
    seen.replace('\0', ' ');
    EXPECT_TRUE(seen.contains("ftp://bob:***@127.0.0.1:")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("/dir/")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("s3cretpw")) << seen.toStdString();
}

TEST_F(CmdPasswordTest, AUrlPasswordStillLogsInAfterItsArgumentWasBlanked)
{
    for (const std::string password : {"s3cret", "@:x/"}) {
        server.setAccount("bob", password);
        server.clearTranscript();
        // An unencoded "@" stays in the password (the last "@" ends it); "/" is encoded.
        std::string encoded = password;
        if (const auto slash = encoded.find('/'); slash != std::string::npos)
            encoded.replace(slash, 1, "%2F");
        const CliRun r = run({QStringLiteral("ls"), url("bob:" + encoded + "@")}, environment());
        EXPECT_EQ(r.exitCode, 0) << password << ": " << r.err;
        EXPECT_TRUE(sawPassword(password)) << server.conversation();
    }
}
