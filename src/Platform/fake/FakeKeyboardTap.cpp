#include "Platform/fake/FakeKeyboardTap.h"

#include "Platform/KeyCodes.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace quillmark {

namespace {

bool isShortcut(const std::pair<KeyDownEvent, ActiveApplication>& key)
{
    return key.first.flags & (KeyFlag::Control | KeyFlag::Option | KeyFlag::Command);
}

} // namespace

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

KeyboardTap::SlippedKeys FakeKeyboardTap::holdKeys()
{
    if (m_holding)
        return {};
    m_holding = true;
    if (onEvent)
        onEvent(QStringLiteral("keys held"));
    return std::exchange(slipAtNextHold, {});
}

void FakeKeyboardTap::releaseHeldKeys()
{
    if (!m_holding && m_aside.empty())
        return;
    m_holding = false;
    if (onEvent)
        onEvent(QStringLiteral("keys released"));
    auto keys = std::exchange(m_aside, {});
    for (auto& key : std::exchange(m_held, {}))
        keys.push_back(std::move(key));
    for (const auto& [event, application] : keys)
        deliver(event, application);
}

void FakeKeyboardTap::releaseHeldKeysBeforeShortcut()
{
    auto& keys = m_holding ? m_held : m_aside;
    if (m_holding && !m_aside.empty()) {
        m_aside.insert(m_aside.end(), m_held.begin(), m_held.end());
        m_held = std::exchange(m_aside, {});
    }
    const auto shortcut = std::find_if(keys.begin(), keys.end(), isShortcut);
    if (shortcut == keys.end()) {
        releaseHeldKeys();
        return;
    }
    if (onEvent)
        onEvent(QStringLiteral("keys released before a shortcut"));
    std::vector<std::pair<KeyDownEvent, ActiveApplication>> before(keys.begin(), shortcut);
    keys.erase(keys.begin(), shortcut);
    const bool holding = std::exchange(m_holding, false);
    for (const auto& [event, application] : before)
        deliver(event, application);
    m_holding = holding;
}

void FakeKeyboardTap::releaseHeldKeysThroughShortcut()
{
    if (!m_holding) {
        releaseHeldKeys();
        return;
    }
    m_held.insert(m_held.begin(), m_aside.begin(), m_aside.end());
    m_aside.clear();
    const auto shortcut = std::find_if(m_held.begin(), m_held.end(), isShortcut);
    if (shortcut == m_held.end()) {
        releaseHeldKeys();
        return;
    }
    if (onEvent)
        onEvent(QStringLiteral("keys released through a shortcut"));
    std::vector<std::pair<KeyDownEvent, ActiveApplication>> through(m_held.begin(), std::next(shortcut));
    m_held.erase(m_held.begin(), std::next(shortcut));
    m_holding = false;
    for (const auto& [event, application] : through)
        deliver(event, application);
    m_holding = true;
}

void FakeKeyboardTap::setHeldKeysAside()
{
    if (!m_holding)
        return;
    m_holding = false;
    if (onEvent)
        onEvent(QStringLiteral("keys set aside"));
    for (auto& key : std::exchange(m_held, {}))
        m_aside.push_back(std::move(key));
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
