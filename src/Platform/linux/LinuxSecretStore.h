#pragma once

#include "Platform/SecretStore.h"

#include <mutex>

namespace quillmark {

// Generic passwords in the Secret Service (GNOME Keyring, KWallet) through libsecret, kept in the
// default collection (the login keyring), so they are locked with the user's login.
class LinuxSecretStore final : public SecretStore {
public:
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    bool save(const QString& service, const QString& account, const QByteArray& secret) override;
    bool remove(const QString& service, const QString& account) override;

private:
    // libsecret's synchronous calls each spin a private main context; one at a time keeps them
    // from interleaving on the shared service connection.
    std::mutex m_mutex;
};

} // namespace quillmark
