#include "Platform/SoundPlayer.h"

namespace quillmark {

const QStringList& SoundPlayer::systemSoundNames()
{
    static const QStringList names = {
        QStringLiteral("Basso"), QStringLiteral("Blow"),   QStringLiteral("Bottle"),
        QStringLiteral("Frog"),  QStringLiteral("Funk"),   QStringLiteral("Glass"),
        QStringLiteral("Hero"),  QStringLiteral("Morse"),  QStringLiteral("Ping"),
        QStringLiteral("Pop"),   QStringLiteral("Purr"),   QStringLiteral("Sosumi"),
        QStringLiteral("Submarine"), QStringLiteral("Tink"),
    };
    return names;
}

} // namespace quillmark
