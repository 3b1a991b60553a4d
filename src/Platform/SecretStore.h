#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmark {

// The user's secret store: one secret per (service, account), readable only by the signed-in user
// while the login is unlocked. There is never a plaintext fallback: without a working store a read
// gives none and a save stores nothing. Every operation may be called from any thread and may
// block briefly (it may talk to another process), so callers keep it off the main thread where
// they can.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored bytes, or none when there is no such secret or it cannot be read.
    virtual std::optional<QByteArray> read(const QString& service, const QString& account) = 0;
    // Replaces whatever is stored for (service, account). False when nothing could be stored.
    virtual bool save(const QString& service, const QString& account, const QByteArray& secret) = 0;
    // Removes the secret; removing a missing one is not an error. False when the store failed.
    virtual bool remove(const QString& service, const QString& account) = 0;
};

} // namespace quillmark
