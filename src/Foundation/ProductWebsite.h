#pragma once

#include <QString>
#include <QUrl>

namespace quillmark::ProductWebsite {

// The host of every page below; the updater offers release pages on it only.
inline QString host()
{
    return QStringLiteral("quillmark.app");
}

inline QUrl page(const QString& path)
{
    return QUrl(QStringLiteral("https://") + host() + path);
}

// How to give Quillmark keyboard access on the desktop in use; the tray window's "Grant" and the
// Permissions page open it, since the desktop has no settings pane to send the user to.
inline QUrl keyboardAccessHelp()
{
    return page(QStringLiteral("/help/keyboard-access"));
}

inline QUrl privacyPolicy()
{
    return page(QStringLiteral("/privacy.html"));
}

inline QUrl termsOfUse()
{
    return page(QStringLiteral("/terms.html"));
}

inline QUrl documentation()
{
    return page(QStringLiteral("/docs/"));
}

// The update feed the software updater reads (see UpdateFeed).
inline QUrl updateFeed()
{
    return page(QStringLiteral("/updates/feed.json"));
}

} // namespace quillmark::ProductWebsite
