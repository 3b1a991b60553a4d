#include "App/WindowReturn.h"

#include "App/AppKeys.h"
#include "Foundation/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quillmark {

namespace {

const QString kGeometry = QStringLiteral("geometry");
const QString kPage = QStringLiteral("page");

} // namespace

void WindowReturn::keep(UserDefaults& defaults, const WindowReturn& window)
{
    const QJsonObject json{{kGeometry, QString::fromLatin1(window.geometry.toBase64())}, {kPage, window.page.toJson()}};
    defaults.setBytes(AppKeys::reopenMainWindow.key, QJsonDocument(json).toJson(QJsonDocument::Compact));
    defaults.synchronize();
}

std::optional<WindowReturn> WindowReturn::take(UserDefaults& defaults)
{
    const QString key = AppKeys::reopenMainWindow.key;
    const std::optional<QByteArray> stored = defaults.bytesValue(key);
    if (!stored)
        return std::nullopt;
    defaults.remove(key);
    defaults.synchronize();
    // Whatever it holds, the window comes back: where it was when that can be read, else where
    // the window manager puts it.
    const QJsonObject json = QJsonDocument::fromJson(*stored).object();
    return WindowReturn{QByteArray::fromBase64(json.value(kGeometry).toString().toLatin1()),
                        LibraryPage::fromJson(json.value(kPage).toObject())};
}

} // namespace quillmark
