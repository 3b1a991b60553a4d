#include "Store/LiveFetch.h"

namespace quillmark {

LiveFetchBase::LiveFetchBase(ViewContext* context, QObject* parent) : QObject(parent), m_context(context)
{
    if (context)
        connect(context, &ViewContext::objectsDidChange, this, [this] { rerun(); });
}

void LiveFetchBase::rerun()
{
    const bool membershipChanged = refetch();
    emit resultsChanged(membershipChanged);
}

} // namespace quillmark
