#include "core/THost.h"

#include <QStringDecoder>

#include "core/PasswordCipher.h"
#include "core/PathHelpers.h"
#include "core/TMainConfig.h"
#include "core/Windows1252.h"

namespace {

constexpr int kDefaultPort = 21;

THost::TStoreSaver& hostStoreSaver()
{
    static THost::TStoreSaver saver;
    return saver;
}

THost::TStoreSaver& quickHostStoreSaver()
{
    static THost::TStoreSaver saver;
    return saver;
}

// Percent-escapes are bytes; they are UTF-8 in current browsers and the ANSI code
// page in older ones.
QString percentDecoded(const QString& text)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return decoder.hasError() ? FromWindows1252(bytes) : decoded;
}

int portFromText(const QString& text)
{
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 0x7F)
            return kDefaultPort;
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : kDefaultPort;
}

struct TUrlParts
{
    bool hasUser = false;
    QString user;
    QString password;
    QString host;
    QString port;
    QString path;
};

// The usual split of scheme://user:password@host:port/path, forgiving towards what
// browsers hand over: no scheme, an unescaped "@" in the password (the last "@"
// ends the user part), IPv6 addresses in brackets, a port that is not a number.
TUrlParts splitUrl(QString rest)
{
    TUrlParts parts;
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        rest = rest.mid(scheme + 3);
    const qsizetype fragment = rest.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        rest.truncate(fragment);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString authority = slash < 0 ? rest : rest.left(slash);
    parts.path = slash < 0 ? QString() : rest.mid(slash);

    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        parts.user = percentDecoded(colon < 0 ? userInfo : userInfo.left(colon));
        parts.password = colon < 0 ? QString() : percentDecoded(userInfo.mid(colon + 1));
        parts.hasUser = !parts.user.isEmpty();
    }

    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        parts.host = authority.mid(1, close < 0 ? -1 : close - 1);
        if (close >= 0 && authority.mid(close + 1).startsWith(QLatin1Char(':')))
            parts.port = authority.mid(close + 2);
    } else if (authority.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = authority.indexOf(QLatin1Char(':'));
        parts.host = authority.left(colon);
        parts.port = authority.mid(colon + 1);
    } else {
        // No port, or a bare IPv6 address whose colons are not a port separator.
        parts.host = authority;
    }
    return parts;
}

} // namespace

THost::THost()
    : HostID(QUuid::createUuid())
{
    if (const TMainConfig* config = MainConfig()) {
        const QString dialup = config->DefaultDialupConnection();
        DialupConnection = dialup;
        UseDefaultDialupConnection = !dialup.isEmpty();
        UseDefaultProxySettings = config->DefaultProxyType() != TIdFtpProxyType::fpcmNone;
    }
}

void THost::Assign(const THost& source)
{
    *this = source;
}

void THost::NewHostID()
{
    HostID = QUuid::createUuid();
}

bool THost::AddBookmark(const QString& path)
{
    return Bookmarks.add(path);
}

QString THost::HostIDToText(const QUuid& id)
{
    return id.toString(QUuid::WithBraces).toUpper();
}

std::optional<QUuid> THost::HostIDFromText(const QString& text)
{
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull() && text.trimmed() != QLatin1String("{00000000-0000-0000-0000-000000000000}"))
        return std::nullopt;
    return id;
}

bool THost::SetHostIDText(const QString& text)
{
    const std::optional<QUuid> id = HostIDFromText(text);
    if (!id)
        return false;
    HostID = *id;
    return true;
}

QString THost::StoredPassword() const
{
    return EncryptPassword(HostIDText(), Password);
}

bool THost::SetStoredPassword(const QString& stored)
{
    const std::optional<QString> plain = TryDecryptPassword(HostIDText(), stored);
    Password = plain.value_or(QString());
    return plain.has_value();
}

QString THost::GetURL() const
{
    return MakeFTPURL(Username, IsAnonymous ? Password : QString(), Hostname, Port, QString());
}

void THost::SetFromURL(const QString& url)
{
    const TUrlParts parts = splitUrl(url.trimmed());
    if (parts.hasUser) {
        Username = parts.user;
        Password = parts.password;
    } else {
        IsAnonymous = true;
    }
    CommonName = parts.host;
    Hostname = parts.host;
    Port = portFromText(parts.port);
    InitialRemoteDirectory = percentDecoded(ExtractRemoteParentPath(parts.path));
}

void THost::SaveStores()
{
    if (hostStoreSaver())
        hostStoreSaver()();
    if (quickHostStoreSaver())
        quickHostStoreSaver()();
}

void THost::setHostStoreSaver(TStoreSaver saver)
{
    hostStoreSaver() = std::move(saver);
}

void THost::setQuickHostStoreSaver(TStoreSaver saver)
{
    quickHostStoreSaver() = std::move(saver);
}
