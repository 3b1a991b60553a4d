#include "Settings/ChooserStartFolder.h"

#include <QDir>
#include <QFileInfo>

namespace quillmark {

QString chooserStartFolder(const QString& chosen)
{
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir())
        return QDir::cleanPath(chosen);
    return QDir::homePath();
}

} // namespace quillmark
