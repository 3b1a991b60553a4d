#include "Platform/fake/FakeLoginItem.h"

namespace quillmark {

LoginItem::Status FakeLoginItem::status() const
{
    return currentStatus;
}

bool FakeLoginItem::registerItem()
{
    calls << QStringLiteral("register");
    if (failsChanges)
        return false;
    currentStatus = Status::enabled;
    return true;
}

bool FakeLoginItem::unregisterItem()
{
    calls << QStringLiteral("unregister");
    if (failsChanges)
        return false;
    currentStatus = Status::notRegistered;
    return true;
}

} // namespace quillmark
