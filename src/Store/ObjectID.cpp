#include "Store/ObjectID.h"

namespace quillmark {

QString ObjectID::entityName() const
{
    return m_entity == EntityKind::Snippet ? QStringLiteral("SnippetEntity") : QStringLiteral("CategoryEntity");
}

QString ObjectID::toString() const
{
    return QStringLiteral("%1/%2").arg(entityName()).arg(m_serial);
}

} // namespace quillmark
