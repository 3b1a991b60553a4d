#pragma once

#include "Platform/LoginItem.h"

#include <QStringList>

namespace quillmark {

// A login-item registry in memory that records every call and can be told to refuse changes.
class FakeLoginItem final : public LoginItem {
public:
    Status status() const override;
    bool registerItem() override;
    bool unregisterItem() override;

    Status currentStatus = Status::notRegistered;
    bool failsChanges = false;
    // "register" and "unregister", in order.
    QStringList calls;
};

} // namespace quillmark
