#include "App/UpdateFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillmark {

namespace {

std::optional<UpdateFeed::Item> readItem(const QJsonValue& value, const QString& productHost)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue page = object.value(QLatin1String("releasePage"));
    const QJsonValue channel = object.value(QLatin1String("channel"));
    if (!version.isString() || !page.isString())
        return std::nullopt;
    if (!channel.isUndefined() && !channel.isNull() && !channel.isString())
        return std::nullopt;
    const std::optional<SoftwareVersion> parsed = SoftwareVersion::parse(version.toString());
    const QUrl releasePage(page.toString(), QUrl::StrictMode);
    if (!parsed || !UpdateFeed::isAllowedReleasePage(releasePage, productHost))
        return std::nullopt;
    return UpdateFeed::Item{*parsed, version.toString().trimmed(), channel.toString(), releasePage};
}

} // namespace

bool UpdateFeed::isAllowedReleasePage(const QUrl& page, const QString& productHost)
{
    return page.isValid() && page.scheme() == QLatin1String("https") && !productHost.isEmpty()
           && page.host().compare(productHost, Qt::CaseInsensitive) == 0 && page.userInfo().isEmpty()
           && (page.port() == -1 || page.port() == 443);
}

std::variant<std::vector<UpdateFeed::Item>, UpdateFeed::Error> UpdateFeed::parse(const QByteArray& body,
                                                                                 const QString& productHost)
{
    if (body.size() > maximumSize)
        return Error::tooLarge;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Error::malformed;
    const QJsonValue items = document.object().value(QLatin1String("items"));
    if (!items.isArray())
        return Error::malformed;
    std::vector<Item> result;
    for (const QJsonValue& value : items.toArray()) {
        if (std::optional<Item> item = readItem(value, productHost))
            result.push_back(std::move(*item));
    }
    return result;
}

std::optional<UpdateFeed::Item> UpdateFeed::newestOffered(const std::vector<Item>& items, const SoftwareVersion& current,
                                                          const QSet<QString>& allowedChannels)
{
    std::optional<Item> newest;
    for (const Item& item : items) {
        if (!item.channel.isEmpty() && !allowedChannels.contains(item.channel))
            continue;
        if (!(current < item.version))
            continue;
        if (!newest || newest->version < item.version)
            newest = item;
    }
    return newest;
}

} // namespace quillmark
