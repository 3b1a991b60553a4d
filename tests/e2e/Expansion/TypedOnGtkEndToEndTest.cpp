// soak: 10
#include "TypedOnTable.h"

#include <gtest/gtest.h>

TEST(TypedOnEndToEnd, KeysTypedDuringAnExpansionFollowTheBodyInAGtkTarget)
{
    quillmark::e2e::expectTypedOnKeysAfterTheBody(quillmark::e2e::TargetWindow::Kind::GtkTextView);
}
