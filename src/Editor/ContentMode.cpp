#include "Editor/ContentMode.h"

namespace quillmark {

QString contentModeRawValue(ContentMode mode)
{
    return mode == ContentMode::plain ? QStringLiteral("Plain Text") : QStringLiteral("Rich Text");
}

std::optional<ContentMode> contentModeFromRawValue(const QString& raw)
{
    for (ContentMode mode : {ContentMode::plain, ContentMode::rich}) {
        if (raw == contentModeRawValue(mode))
            return mode;
    }
    return std::nullopt;
}

} // namespace quillmark
