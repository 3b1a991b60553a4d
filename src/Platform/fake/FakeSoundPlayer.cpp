#include "Platform/fake/FakeSoundPlayer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quillmark {

class FakeSoundPlayer::Playback final : public CustomSoundPlayback {
public:
    Playback(FakeSoundPlayer& owner, QString path)
        : m_owner(owner)
        , m_path(std::move(path))
    {
        m_owner.m_live.push_back(this);
    }

    ~Playback() override
    {
        auto& live = m_owner.m_live;
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }

    void play(float volume, std::function<void()> onFailure) override
    {
        m_onFailure = std::move(onFailure);
        m_started = true;
        m_owner.played.push_back({Played::Kind::Custom, m_path, volume});
    }

    bool started() const { return m_started; }
    const std::function<void()>& onFailure() const { return m_onFailure; }

private:
    FakeSoundPlayer& m_owner;
    QString m_path;
    std::function<void()> m_onFailure;
    bool m_started = false;
};

FakeSoundPlayer::FakeSoundPlayer()
{
    for (const QString& name : systemSoundNames())
        knownSystemSounds.insert(name);
}

FakeSoundPlayer::~FakeSoundPlayer() = default;

bool FakeSoundPlayer::playSystemSound(const QString& name, float volume)
{
    if (!knownSystemSounds.contains(name))
        return false;
    played.push_back({Played::Kind::System, name, volume});
    return true;
}

std::unique_ptr<CustomSoundPlayback> FakeSoundPlayer::openCustomSound(const QString& filePath)
{
    if (unopenable.contains(filePath) || !QFileInfo(filePath).isFile())
        return nullptr;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return std::make_unique<Playback>(*this, filePath);
}

QStringList FakeSoundPlayer::playedLabels() const
{
    QStringList labels;
    for (const Played& p : played)
        labels << (p.kind == Played::Kind::System ? QStringLiteral("System:") : QStringLiteral("Custom:")) + p.nameOrPath;
    return labels;
}

int FakeSoundPlayer::livePlaybacks() const
{
    return int(m_live.size());
}

bool FakeSoundPlayer::failLastPlayback()
{
    for (auto it = m_live.rbegin(); it != m_live.rend(); ++it) {
        if ((*it)->started() && (*it)->onFailure()) {
            const auto callback = (*it)->onFailure();
            callback();
            return true;
        }
    }
    return false;
}

} // namespace quillmark
