#include "Store/ManagedObject.h"

#include "Store/ViewContext.h"

namespace quillmark {

ManagedObject::ManagedObject(ViewContext* context, ObjectID objectID) : m_context(context), m_objectID(objectID) {}

void ManagedObject::didChange(int attributeIndex)
{
    m_changedMask |= (std::uint32_t{1} << attributeIndex);
    if (m_context)
        m_context->objectDidChange(this);
    emit changed();
}

} // namespace quillmark
