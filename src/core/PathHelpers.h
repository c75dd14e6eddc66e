#pragma once

#include <QString>

// Remote paths always use "/". Local paths use the platform's separator ("/" on
// Linux, "\" on Windows).

// "" -> "/"; otherwise "/" is appended unless the text ends with it.
QString IncludeTrailingSlash(const QString& path);
// The same for local paths with the platform's separator.
QString IncludeTrailingBackslash(const QString& path);

// The part after the last "/", the whole text when there is none.
QString ExtractRemoteFileName(const QString& path);
// "/pub/dir" -> "/pub/", "/pub/dir/" -> itself, "/pub" -> "/", "name" -> "".
QString ExtractRemoteParentPath(const QString& path);

// Plain character replacements, "\" -> "/" and "/" -> "\".
QString BackslashesToSlashes(const QString& text);
QString SlashesToBackslashes(const QString& text);

// "ftp://user:password@host:port/path". User name, password and path are
// percent-encoded where a character would change how the address splits
// (":", "@", "/" in a password, spaces, "%", non-ASCII); ordinary names stay as
// they are. An IPv6 address is written in brackets.
QString MakeFTPURL(const QString& user, const QString& password, const QString& host, int port,
                   const QString& path);
