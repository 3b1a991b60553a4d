#include "Platform/fake/FakeKeyboardTap.h"

#include "Platform/KeyCodes.h"

#include <thread>
#include <utility>

namespace quillmark {

bool FakeKeyboardTap::start(Handler handler, EndHandler ended)
{
    if (failToStart)
        return false;
    ++startCount;
    m_handler = std::move(handler);
    m_ended = std::move(ended);
    m_running = true;
    if (onEvent)
        onEvent(QStringLiteral("tap started"));
    return true;
}

void FakeKeyboardTap::stop()
{
    if (!m_running)
        return;
    releaseHeldKeys();
    m_running = false;
    m_handler = nullptr;
    m_ended = nullptr;
    if (onEvent)
        onEvent(QStringLiteral("tap stopped"));
}

void FakeKeyboardTap::endThread()
{
    if (!m_running)
        return;
    m_running = false;
    m_handler = nullptr;
    const EndHandler ended = std::exchange(m_ended, nullptr);
    if (onEvent)
        onEvent(QStringLiteral("tap ended"));
    if (ended)
        std::thread(ended).join();
}

void FakeKeyboardTap::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (onEvent)
        onEvent(enabled ? QStringLiteral("tap on") : QStringLiteral("tap off"));
}

void FakeKeyboardTap::holdKeys()
{
    if (m_holding)
        return;
    m_holding = true;
    if (onEvent)
        onEvent(QStringLiteral("keys held"));
}

void FakeKeyboardTap::releaseHeldKeys()
{
    if (!m_holding)
        return;
    m_holding = false;
    if (onEvent)
        onEvent(QStringLiteral("keys released"));
    for (const auto& [event, application] : std::exchange(m_held, {}))
        deliver(event, application);
}

bool FakeKeyboardTap::deliver(const KeyDownEvent& event, const ActiveApplication& application)
{
    if (m_holding) {
        m_held.emplace_back(event, application);
        return false;
    }
    if (!m_running || !m_enabled || !m_handler)
        return false;
    m_handler(event, application);
    return true;
}

void FakeKeyboardTap::type(const QString& text, const ActiveApplication& application)
{
    for (QChar c : text)
        deliver({KeyCode::Other, c.isUpper() ? KeyFlag::Shift : 0, QString(c)}, application);
}

} // namespace quillmark
