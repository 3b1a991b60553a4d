#pragma once

#include "Store/LiveSettings.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace quillmark::test {

// The four live settings as plain values. Every setter call is recorded ("volume=0.5"), and so is
// every read or write that arrives off the main thread, which the real services do not allow.
class RecordingLiveSettings final : public LiveSettings {
public:
    bool expansion = true;
    bool sound = true;
    float volume = 0.8f;
    QString soundName = QStringLiteral("Tink");

    QStringList calls;
    mutable std::atomic<int> callsOffMainThread{0};

    bool expansionEnabled() const override
    {
        noteThread();
        return expansion;
    }
    void setExpansionEnabled(bool enabled) override
    {
        record(QStringLiteral("expansion=%1").arg(enabled));
        expansion = enabled;
    }
    bool soundEnabled() const override
    {
        noteThread();
        return sound;
    }
    void setSoundEnabled(bool enabled) override
    {
        record(QStringLiteral("sound=%1").arg(enabled));
        sound = enabled;
    }
    float soundVolume() const override
    {
        noteThread();
        return volume;
    }
    void setSoundVolume(float value) override
    {
        record(QStringLiteral("volume=%1").arg(QString::number(double(value), 'g', 7)));
        volume = value;
    }
    QString selectedSoundName() const override
    {
        noteThread();
        return soundName;
    }
    void setSelectedSoundName(const QString& name) override
    {
        record(QStringLiteral("soundName=%1").arg(name));
        soundName = name;
    }

private:
    void noteThread() const
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++callsOffMainThread;
    }
    void record(const QString& call)
    {
        noteThread();
        calls << call;
    }
};

} // namespace quillmark::test
