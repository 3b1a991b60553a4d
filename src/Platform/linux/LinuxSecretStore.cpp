// glib names a struct member "signals", which Qt defines as a macro: glib comes first.
#include <libsecret/secret.h>

#include "Platform/linux/LinuxSecretStore.h"

#include "Foundation/Logging.h"

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcSecrets, "quillmark.secrets")

namespace {

const SecretSchema* genericPasswordSchema()
{
    static const SecretSchema schema = {
        "com.fennelstudio.quillmark.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

void logAndFree(const char* what, GError* error)
{
    if (!error)
        return;
    // The message names the operation only; it never carries the secret.
    qCDebug(lcSecrets, "%s failed: %s", what, error->message);
    g_error_free(error);
}

} // namespace

std::optional<QByteArray> LinuxSecretStore::read(const QString& service, const QString& account)
{
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    std::lock_guard lock(m_mutex);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(genericPasswordSchema(), nullptr, &error,
                                                            "service", serviceText.constData(),
                                                            "account", accountText.constData(),
                                                            nullptr);
    logAndFree("lookup", error);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    QByteArray secret(data, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return secret;
}

bool LinuxSecretStore::save(const QString& service, const QString& account, const QByteArray& secret)
{
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    const QByteArray label = QStringLiteral("Quillmark (%1)").arg(account).toUtf8();
    std::lock_guard lock(m_mutex);
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    GError* error = nullptr;
    // Storing under the same attributes replaces the earlier item, so there is never more than one.
    const gboolean stored = secret_password_store_binary_sync(
        genericPasswordSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr, &error,
        "service", serviceText.constData(), "account", accountText.constData(), nullptr);
    secret_value_unref(value);
    logAndFree("store", error);
    return stored;
}

bool LinuxSecretStore::remove(const QString& service, const QString& account)
{
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    std::lock_guard lock(m_mutex);
    GError* error = nullptr;
    secret_password_clear_sync(genericPasswordSchema(), nullptr, &error, "service",
                               serviceText.constData(), "account", accountText.constData(), nullptr);
    const bool failed = error != nullptr;
    logAndFree("clear", error);
    return !failed;
}

} // namespace quillmark
