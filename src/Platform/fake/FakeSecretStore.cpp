#include "Platform/fake/FakeSecretStore.h"

#include <thread>

namespace quillmark {

std::optional<QByteArray> FakeSecretStore::read(const QString& service, const QString& account)
{
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(m_mutex);
        delay = m_readDelay;
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    std::unique_lock lock(m_mutex);
    passGate(lock);
    ++m_reads;
    if (!m_available || m_readsFail)
        return std::nullopt;
    const auto found = m_items.find({service, account});
    if (found == m_items.end())
        return std::nullopt;
    return found->second;
}

void FakeSecretStore::waitSaveDelay()
{
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(m_mutex);
        delay = m_saveDelay;
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
}

bool FakeSecretStore::save(const QString& service, const QString& account, const QByteArray& secret)
{
    waitSaveDelay();
    std::unique_lock lock(m_mutex);
    passGate(lock);
    ++m_writes;
    if (!m_available || m_savesFail)
        return false;
    m_items[{service, account}] = secret;
    return true;
}

bool FakeSecretStore::remove(const QString& service, const QString& account)
{
    waitSaveDelay();
    std::unique_lock lock(m_mutex);
    passGate(lock);
    ++m_writes;
    if (!m_available)
        return false;
    m_items.erase({service, account});
    return true;
}

void FakeSecretStore::passGate(std::unique_lock<std::mutex>& lock)
{
    if (!m_holding)
        return;
    ++m_held;
    m_gate.wait_for(lock, std::chrono::seconds(10), [this] { return !m_holding; });
    --m_held;
}

void FakeSecretStore::hold()
{
    std::lock_guard lock(m_mutex);
    m_holding = true;
}

void FakeSecretStore::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
    }
    m_gate.notify_all();
}

int FakeSecretStore::heldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

void FakeSecretStore::setReadsFail(bool fail)
{
    std::lock_guard lock(m_mutex);
    m_readsFail = fail;
}

void FakeSecretStore::setReadDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_readDelay = delay;
}

void FakeSecretStore::setSaveDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_saveDelay = delay;
}

void FakeSecretStore::setSavesFail(bool fail)
{
    std::lock_guard lock(m_mutex);
    m_savesFail = fail;
}

void FakeSecretStore::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

void FakeSecretStore::plant(const QString& service, const QString& account, const QByteArray& secret)
{
    std::lock_guard lock(m_mutex);
    m_items[{service, account}] = secret;
}

std::size_t FakeSecretStore::itemCount() const
{
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

int FakeSecretStore::readCount() const
{
    std::lock_guard lock(m_mutex);
    return m_reads;
}

int FakeSecretStore::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

} // namespace quillmark
