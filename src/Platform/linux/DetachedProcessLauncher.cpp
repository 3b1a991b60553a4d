#include "Platform/linux/DetachedProcessLauncher.h"

#include <QProcess>

namespace quillmark {

bool DetachedProcessLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace quillmark
