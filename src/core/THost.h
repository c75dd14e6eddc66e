#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QUuid>

#include "core/TIdFtpProxySettings.h"
#include "core/TSortedStringList.h"

// One FTP site: how to reach it and log in, which proxy and dial-up entry to use,
// where to start on both sides, and its bookmarked remote directories. A plain
// value: copies share nothing.
//
// HostID is the host's identity, kept across renames and moves; stores, queue
// files and settings refer to the host by its text form (38 characters, braces,
// upper-case hexadecimal).
class THost final
{
public:
    // A new host: a fresh random HostID; dial-up and proxy defaults follow the
    // settings (DefaultDialupConnection, DefaultProxyType) when a settings store exists.
    THost();

    QString CommonName;
    QString Hostname;
    int Port = 21;
    QString Username;
    // Plain in memory; data files hold StoredPassword().
    QString Password;
    // Log in as "anonymous" with the settings' e-mail address, whatever Username holds.
    bool IsAnonymous = false;
    QString InitialRemoteDirectory;
    QString InitialLocalDirectory;
    QUuid HostID;
    TSortedStringList Bookmarks;
    QString DialupConnection;
    bool DisconnectDialupAfterDisconnect = false;
    TIdFtpProxySettings ProxySettings;
    bool UseDefaultProxySettings = false;
    bool UseDefaultDialupConnection = false;
    bool Passive = true;
    bool UseSSL = false;
    // TLS exceptions for servers that cannot do better; both weaken the protection
    // of the connection and are off unless the user turns them on for the host.
    // TLS 1.2 may use legacy cipher suites (no forward secrecy, CBC): recorded
    // traffic can be read by whoever obtains the server's key later.
    bool AllowLegacyTlsCiphers = false;
    // A TLS download whose length cannot be checked (ASCII, listings, unknown
    // size) may end without the server's close_notify: a transfer cut short on the
    // way then looks complete.
    bool AcceptDataWithoutCloseNotify = false;

    // Copies every field, HostID included.
    void Assign(const THost& source);
    // Makes this record a different host (a duplicate, a new quick-connect entry).
    void NewHostID();
    // Adds a remote path to Bookmarks (sorted, duplicates in any case ignored).
    // Returns false when it was there already. The caller saves (SaveStores).
    bool AddBookmark(const QString& path);

    QString HostIDText() const { return HostIDToText(HostID); }
    // Accepts an ID text in any case, with or without braces; false leaves HostID as it is.
    bool SetHostIDText(const QString& text);
    static QString HostIDToText(const QUuid& id);
    static std::optional<QUuid> HostIDFromText(const QString& text);

    // The password as the data files hold it, enciphered under the host's ID text.
    QString StoredPassword() const;
    // Reads a stored password under the current HostID (set the ID first). False
    // for a damaged text, which leaves Password empty.
    bool SetStoredPassword(const QString& stored);

    // "ftp://user:password@host:port/"; the password only for anonymous hosts (it
    // is then the e-mail address), so an account's password never leaves in a URL.
    QString GetURL() const;
    // Fills the host from an ftp:// address: user and password (percent-decoded)
    // when it has a user name, otherwise IsAnonymous; host name as CommonName and
    // Hostname; the port, 21 when absent or not a port number; the directory part
    // of the path (up to its last "/", percent-decoded) as InitialRemoteDirectory.
    // Other fields keep their values.
    void SetFromURL(const QString& url);

    // Writes the host tree store and then the quick-connect list, after bookmarks
    // changed. The stores register themselves; until they do this does nothing.
    static void SaveStores();
    using TStoreSaver = std::function<void()>;
    static void setHostStoreSaver(TStoreSaver saver);
    static void setQuickHostStoreSaver(TStoreSaver saver);
};
