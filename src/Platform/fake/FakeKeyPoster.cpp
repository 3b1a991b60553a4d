#include "Platform/fake/FakeKeyPoster.h"

#include <QStringList>

namespace quillmark {

QString FakeKeyPoster::describe(const std::vector<KeyPress>& presses)
{
    QStringList parts;
    for (std::size_t i = 0; i < presses.size();) {
        std::size_t j = i;
        while (j < presses.size() && presses[j] == presses[i])
            ++j;
        QString part = QString::number(presses[i].keyCode);
        if (presses[i].flags)
            part += QStringLiteral("+0x") + QString::number(presses[i].flags, 16);
        if (j - i > 1)
            part += QStringLiteral("x") + QString::number(j - i);
        parts << part;
        i = j;
    }
    return QStringLiteral("press ") + parts.join(QLatin1Char(' '));
}

} // namespace quillmark
