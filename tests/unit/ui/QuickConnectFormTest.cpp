#include "ui/dialogs/QuickConnectFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "core/TMainConfig.h"
#include "core/TQuickHosts.h"
#include "ui/dialogs/TPortKeyFilter.h"
#include "unit/ui/QuickConnectFormTestSupport.h"

namespace {

using dialogtest::DialogEnvironment;

template <class T = QLineEdit>
T* child(QWidget& form, const char* name)
{
    return dialogtest::child<T>(form, name);
}

QString text(QWidget& form, const char* name)
{
    return child(form, name)->text();
}

void type(QWidget& form, const char* name, const QString& value)
{
    child(form, name)->setText(value);
}

void connectTo(TQuickConnectForm& form)
{
    child<QPushButton>(form, "ConnectButton")->click();
}

// The quick hosts as the file holds them now.
std::vector<THost> storedHosts()
{
    TQuickHosts reread(MainConfig()->dataFilePath(QStringLiteral("QuickHosts.xml")));
    reread.setSaveOnDestruction(false);
    std::vector<THost> hosts;
    for (const auto& host : reread.hosts())
        hosts.push_back(*host);
    return hosts;
}

QString addPreviousHost(const QString& name)
{
    THost host;
    host.CommonName = host.Hostname = name;
    host.Username = QStringLiteral("bob");
    host.Password = QStringLiteral("secret");
    QuickHosts()->AddOrUpdate(host);
    return host.HostIDText();
}

class QuickConnectFormTest : public ::testing::Test
{
protected:
    DialogEnvironment env;
};

TEST_F(QuickConnectFormTest, EmptyHostnameWarnsAndKeepsTheDialogOpen)
{
    QStringList warnings;
    TMessageDialog::setAnswerer([&](TMessageRequest& request) {
        EXPECT_EQ(request.Type, TMessageRequest::TType::Warning);
        warnings << request.Text;
        request.Result = QMessageBox::Ok;
    });
    TQuickConnectForm form;
    type(form, "HostnameEdit", QStringLiteral("   "));
    connectTo(form);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("You haven't entered a hostname")));
    EXPECT_EQ(form.result(), 0);
    EXPECT_TRUE(storedHosts().empty());
}

TEST_F(QuickConnectFormTest, NewHostIsStoredOnceAndPreselectedNextTime)
{
    QString id;
    {
        TQuickConnectForm form;
        type(form, "HostnameEdit", QStringLiteral("ftp.example.org"));
        type(form, "PortEdit", QStringLiteral("2121"));
        child<QCheckBox>(form, "UseSSLCheckBox")->setChecked(true);
        connectTo(form);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        id = form.host().HostIDText();
    }
    const std::vector<THost> stored = storedHosts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].HostIDText(), id);
    EXPECT_EQ(stored[0].Port, 2121);
    EXPECT_TRUE(stored[0].UseSSL);
    EXPECT_EQ(MainConfig()->LastQuickConnectedHostID(), id);

    TQuickConnectForm again;
    EXPECT_EQ(child<QComboBox>(again, "QuickHostsComboList")->currentIndex(), 1);
    EXPECT_EQ(text(again, "HostnameEdit"), QStringLiteral("ftp.example.org"));
    EXPECT_TRUE(child<QCheckBox>(again, "UseSSLCheckBox")->isChecked());
    EXPECT_EQ(child<QLabel>(again, "HostIDLabel")->text(), QStringLiteral("Host-ID: ") + id);
    EXPECT_TRUE(child<QAction>(again, "DeleteQuickHostAction")->isEnabled());
}

TEST_F(QuickConnectFormTest, PreviousHostIsUpdatedInPlaceAndTheEmptyItemMakesANewOne)
{
    const QString first = addPreviousHost(QStringLiteral("one.example"));
    {
        TQuickConnectForm form;
        child<QComboBox>(form, "QuickHostsComboList")->setCurrentIndex(1);
        EXPECT_EQ(text(form, "UsernameEdit"), QStringLiteral("bob"));
        type(form, "PortEdit", QStringLiteral("2222"));
        connectTo(form);
        EXPECT_EQ(form.host().HostIDText(), first);
    }
    std::vector<THost> stored = storedHosts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Port, 2222);

    TQuickConnectForm form;
    auto* combo = child<QComboBox>(form, "QuickHostsComboList");
    combo->setCurrentIndex(1);
    combo->setCurrentIndex(0);
    EXPECT_TRUE(text(form, "HostnameEdit").isEmpty());
    EXPECT_EQ(child<QLabel>(form, "HostIDLabel")->text(), QStringLiteral("Host-ID: N/A"));
    EXPECT_FALSE(child<QAction>(form, "DeleteQuickHostAction")->isEnabled());
    type(form, "HostnameEdit", QStringLiteral("two.example"));
    type(form, "PortEdit", QStringLiteral("port"));
    connectTo(form);
    EXPECT_NE(form.host().HostIDText(), first);
    EXPECT_EQ(form.host().Port, 21);
    stored = storedHosts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].Hostname, QStringLiteral("one.example"));
    EXPECT_EQ(stored[0].Port, 2222);
    EXPECT_EQ(stored[1].Hostname, QStringLiteral("two.example"));
}

TEST_F(QuickConnectFormTest, PastedAddressWithoutUserIsAnonymous)
{
    TQuickConnectForm form;
    type(form, "InitialLocalDirectoryEdit", QStringLiteral("/tmp"));
    QApplication::clipboard()->setText(QStringLiteral("FTP://ftp.example.org"));
    child<QAction>(form, "EditPaste")->trigger();
    EXPECT_EQ(text(form, "HostnameEdit"), QStringLiteral("ftp.example.org"));
    EXPECT_TRUE(text(form, "PortEdit").isEmpty());
    EXPECT_TRUE(child<QCheckBox>(form, "IsAnonymousCheckBox")->isChecked());
    EXPECT_EQ(text(form, "UsernameEdit"), QStringLiteral("anonymous"));
    EXPECT_EQ(text(form, "PasswordEdit"), MainConfig()->AnonymousEmail());
    EXPECT_EQ(child(form, "PasswordEdit")->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(text(form, "InitialLocalDirectoryEdit").isEmpty());

    EXPECT_TRUE(form.pasteURL(QStringLiteral("ftp://bob:p%40ss@host.example:2121/pub/dir/file.txt")));
    EXPECT_FALSE(child<QCheckBox>(form, "IsAnonymousCheckBox")->isChecked());
    EXPECT_EQ(child(form, "PasswordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(text(form, "UsernameEdit"), QStringLiteral("bob"));
    EXPECT_EQ(text(form, "PasswordEdit"), QStringLiteral("p@ss"));
    EXPECT_EQ(text(form, "PortEdit"), QStringLiteral("2121"));
    EXPECT_EQ(text(form, "InitialRemoteDirectoryEdit"), QStringLiteral("/pub/dir/"));
}

TEST_F(QuickConnectFormTest, CtrlVPastesOtherTextIntoTheFocusedEdit)
{
    TQuickConnectForm form;
    form.show();
    QLineEdit* user = child(form, "UsernameEdit");
    user->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("http://not.ftp/"));
    QTest::keyClick(user, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(user->text(), QStringLiteral("http://not.ftp/"));
    EXPECT_TRUE(text(form, "HostnameEdit").isEmpty());

    QApplication::clipboard()->setText(QStringLiteral("ftp://anonymous@h.example/"));
    QTest::keyClick(user, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(form, "HostnameEdit"), QStringLiteral("h.example"));
    EXPECT_TRUE(child<QCheckBox>(form, "IsAnonymousCheckBox")->isChecked());
}

TEST_F(QuickConnectFormTest, OnlyFtpLinksCanBeDropped)
{
    TQuickConnectForm form;
    const auto dragEnter = [&](const QString& url) {
        QMimeData mime;
        mime.setUrls({QUrl(url)});
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(dragEnter(QStringLiteral("http://www.example.org/")));
    EXPECT_TRUE(dragEnter(QStringLiteral("ftp://ftp.example.org/pub/")));

    QMimeData mime;
    mime.setUrls({QUrl(QStringLiteral("ftp://ftp.example.org:2100/pub/"))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    EXPECT_EQ(text(form, "HostnameEdit"), QStringLiteral("ftp.example.org"));
    EXPECT_EQ(text(form, "PortEdit"), QStringLiteral("2100"));
    EXPECT_EQ(text(form, "InitialRemoteDirectoryEdit"), QStringLiteral("/pub/"));
    // Unlike Paste, no user name does not make the host anonymous.
    EXPECT_FALSE(child<QCheckBox>(form, "IsAnonymousCheckBox")->isChecked());
}

TEST_F(QuickConnectFormTest, DeletingTheFirstPreviousHostSelectsTheEmptyItem)
{
    addPreviousHost(QStringLiteral("one.example"));
    const QString second = addPreviousHost(QStringLiteral("two.example"));
    TQuickConnectForm form;
    auto* combo = child<QComboBox>(form, "QuickHostsComboList");
    combo->setCurrentIndex(1);
    child<QAction>(form, "DeleteQuickHostAction")->trigger();
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(text(form, "HostnameEdit").isEmpty());
    ASSERT_EQ(storedHosts().size(), 1u);
    EXPECT_EQ(storedHosts()[0].HostIDText(), second);

    // Deleting a later one loads the host before it.
    addPreviousHost(QStringLiteral("three.example"));
    TQuickConnectForm again;
    auto* list = child<QComboBox>(again, "QuickHostsComboList");
    list->setCurrentIndex(2);
    child<QAction>(again, "DeleteQuickHostAction")->trigger();
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(text(again, "HostnameEdit"), QStringLiteral("two.example"));
}

TEST_F(QuickConnectFormTest, PortEditRefusesLettersWithABalloon)
{
    TQuickConnectForm form;
    QLineEdit* port = child(form, "PortEdit");
    QTest::keyClicks(port, QStringLiteral("2a1"));
    EXPECT_EQ(port->text(), QStringLiteral("21"));
    auto* filter = port->findChild<TPortKeyFilter*>();
    ASSERT_NE(filter, nullptr);
    QTest::keyClick(port, Qt::Key_X);
    EXPECT_TRUE(filter->balloonShown());
    EXPECT_EQ(filter->balloonTitle(), QStringLiteral("Error"));
    EXPECT_EQ(filter->balloonText(), QStringLiteral("Value must be an integer"));
    QTest::keyClick(port, Qt::Key_Backspace);
    EXPECT_FALSE(filter->balloonShown());
    EXPECT_EQ(port->text(), QStringLiteral("2"));
}

TEST_F(QuickConnectFormTest, DefaultProxyShowsTheSettingsAndEscapeCancels)
{
    MainConfig()->SetDefaultProxyType(TIdFtpProxyType::fpcmSite);
    MainConfig()->SetDefaultProxyHost(QStringLiteral("proxy.lan"));
    MainConfig()->SetShowHostManagerOnStartup(true);
    TQuickConnectForm form;
    auto* useDefault = child<QCheckBox>(form, "UseDefaultProxySettingsCheckBox");
    useDefault->click();
    ASSERT_TRUE(useDefault->isChecked());
    EXPECT_EQ(text(form, "ProxyHostEdit"), QStringLiteral("proxy.lan"));
    EXPECT_EQ(child<QComboBox>(form, "ProxyTypeComboBox")->currentIndex(), 2);
    EXPECT_FALSE(child(form, "ProxyHostEdit")->isEnabled());

    child<QCheckBox>(form, "ShowOnStartupCheckBox")->setChecked(true);
    type(form, "HostnameEdit", QStringLiteral("h.example"));
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(storedHosts().empty());
    EXPECT_TRUE(MainConfig()->ShowQuickConnectOnStartup());
    EXPECT_FALSE(MainConfig()->ShowHostManagerOnStartup());
}

TEST_F(QuickConnectFormTest, CancelledFolderChooserKeepsTheTypedDirectory)
{
    QString title;
    QString answer = QStringLiteral("/srv/files");
    SetFolderChooser([&](QWidget*, const QString& caption, const QString&) {
        title = caption;
        return answer;
    });
    TQuickConnectForm form;
    child<QPushButton>(form, "BrowseInitialDirectoryButton")->click();
    EXPECT_EQ(title, QStringLiteral("Select initial directory"));
    EXPECT_EQ(text(form, "InitialLocalDirectoryEdit"), QStringLiteral("/srv/files"));
    answer.clear();
    child<QPushButton>(form, "BrowseInitialDirectoryButton")->click();
    EXPECT_EQ(text(form, "InitialLocalDirectoryEdit"), QStringLiteral("/srv/files"));
}

TEST_F(QuickConnectFormTest, SwedishLeavesNoEnglishText)
{
    MainConfig()->SetLanguage(QStringLiteral("Svenska"));
    addPreviousHost(QStringLiteral("one.example"));
    TQuickConnectForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Snabbanslut"));
    EXPECT_EQ(dialogtest::englishTextsLeft(&form, QStringLiteral("QuickConnectForm")), QStringList());
    child<QComboBox>(form, "QuickHostsComboList")->setCurrentIndex(1);
    EXPECT_TRUE(child<QLabel>(form, "HostIDLabel")->text().startsWith(QStringLiteral("Värd-ID: {")));
}

} // namespace
