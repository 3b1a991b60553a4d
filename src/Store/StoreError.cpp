#include "Store/StoreError.h"

#include <QStringList>

namespace quillmark {

QString StoreError::description() const
{
    QString text = QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(m_domain).arg(m_code).arg(m_localizedDescription);
    if (!m_itemErrors.empty()) {
        QStringList items;
        for (const auto& [itemID, error] : m_itemErrors)
            items << QStringLiteral("%1: %2").arg(itemID, error.description());
        text += QStringLiteral(" PartialErrors={%1}").arg(items.join(QStringLiteral(", ")));
    }
    return text;
}

bool StoreError::operator==(const StoreError& other) const
{
    return m_domain == other.m_domain && m_code == other.m_code
        && m_localizedDescription == other.m_localizedDescription && m_itemErrors == other.m_itemErrors;
}

} // namespace quillmark
