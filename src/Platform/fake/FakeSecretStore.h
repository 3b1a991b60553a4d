#pragma once

#include "Platform/SecretStore.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

namespace quillmark {

// An in-memory secret store for tests. It can play a store that is missing (every save fails,
// every read gives none) and counts the operations so tests can tell that nothing was touched.
class FakeSecretStore final : public SecretStore {
public:
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    bool save(const QString& service, const QString& account, const QByteArray& secret) override;
    bool remove(const QString& service, const QString& account) override;

    void setAvailable(bool available);
    // Saves fail while reads and removals still work (a locked or full keyring).
    void setSavesFail(bool fail);
    // Reads give none while saves and removals still work (a store that fails to answer a lookup).
    void setReadsFail(bool fail);
    // Makes every read take this long, as a store in another process may.
    void setReadDelay(std::chrono::milliseconds delay);
    // Makes every save and removal take this long before it takes effect.
    void setSaveDelay(std::chrono::milliseconds delay);
    // Holds every operation at its start until release(), as a store that hangs does. A held
    // operation gives up waiting after ten seconds, so a caller that blocks on it cannot hang a
    // test for good.
    void hold();
    void release();
    // How many operations are waiting at the gate now.
    int heldCount() const;
    // Puts bytes in place without counting an operation (for example bytes that are not UTF-8).
    void plant(const QString& service, const QString& account, const QByteArray& secret);
    std::size_t itemCount() const;
    int readCount() const;
    int writeCount() const;

private:
    void passGate(std::unique_lock<std::mutex>& lock);
    void waitSaveDelay();

    mutable std::mutex m_mutex;
    std::map<std::pair<QString, QString>, QByteArray> m_items;
    bool m_available = true;
    bool m_savesFail = false;
    bool m_readsFail = false;
    std::chrono::milliseconds m_readDelay{0};
    std::chrono::milliseconds m_saveDelay{0};
    bool m_holding = false;
    int m_held = 0;
    std::condition_variable m_gate;
    int m_reads = 0;
    int m_writes = 0;
};

} // namespace quillmark
