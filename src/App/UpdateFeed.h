#pragma once

#include "App/SoftwareVersion.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>
#include <vector>

namespace quillmark {

// The update feed: a small JSON document from the product website that lists the releases,
//   {"items": [{"version": "1.4.0", "channel": "beta", "releasePage": "https://…"}, …]}
// where "channel" is left out (or empty) for the default channel. The feed is outside input: it
// is read only up to a bounded size, every field is type-checked, and an item is dropped unless
// its release page is an https page on the product's own host, so a tampered feed can send the
// user nowhere else. Items the feed holds beyond these fields are ignored.
class UpdateFeed {
public:
    struct Item {
        SoftwareVersion version;
        QString versionText;
        // Empty for the default channel.
        QString channel;
        QUrl releasePage;
    };

    enum class Error {
        tooLarge,  // longer than maximumSize
        malformed, // not a JSON object with an "items" array
    };

    // Bytes; a feed of a few dozen releases needs a few kilobytes.
    static constexpr qint64 maximumSize = 64 * 1024;

    // The well-formed items in feed order; items that are not objects, lack a valid version or a
    // release page, carry a non-string channel, or point anywhere but https://`productHost` are
    // left out.
    static std::variant<std::vector<Item>, Error> parse(const QByteArray& body, const QString& productHost);

    // The newest item newer than `current` in the default channel or one of `allowedChannels`.
    static std::optional<Item> newestOffered(const std::vector<Item>& items, const SoftwareVersion& current,
                                             const QSet<QString>& allowedChannels);

    // An https address on exactly `productHost` (no other port, no user name).
    static bool isAllowedReleasePage(const QUrl& page, const QString& productHost);
};

} // namespace quillmark
