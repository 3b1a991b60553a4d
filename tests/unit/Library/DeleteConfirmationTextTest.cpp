#include "Library/DeleteConfirmationText.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::DeleteConfirmationText;

TEST(DeleteConfirmationText, snippetsTitle)
{
    struct Case {
        qsizetype count;
        QString displayTitle;
        QString expected;
    };
    const Case cases[] = {
        {1, "Signature", "Delete \"Signature\"?"},
        {1, "Untitled Snippet", "Delete \"Untitled Snippet\"?"},
        {1, "50% off %1", "Delete \"50% off %1\"?"},
        {2, "", "Delete 2 snippets?"},
        {3, "ignored", "Delete 3 snippets?"},
        {0, "", "Delete 0 snippets?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deleteSnippetsTitle(c.count, c.displayTitle), c.expected);
}

TEST(DeleteConfirmationText, categoryTitleAndMessage)
{
    EXPECT_EQ(deleteCategoryTitle(true, QStringLiteral("Work")), "Delete \"Work\"?");
    EXPECT_EQ(deleteCategoryTitle(true, std::nullopt), "Delete \"Unnamed\"?");
    EXPECT_EQ(deleteCategoryTitle(false, std::nullopt), "Delete \"\"?");

    struct Case {
        std::optional<qsizetype> count;
        QString expected;
    };
    const Case cases[] = {
        {1, "This will also delete 1 snippet in this category. Deleted items stay in Recently Deleted for 30 days and can be restored from there."},
        {2, "This will also delete 2 snippets in this category. Deleted items stay in Recently Deleted for 30 days and can be restored from there."},
        {12, "This will also delete 12 snippets in this category. Deleted items stay in Recently Deleted for 30 days and can be restored from there."},
        {0, "This category is empty. Deleted items stay in Recently Deleted for 30 days and can be restored from there."},
        {std::nullopt, "This category is empty. Deleted items stay in Recently Deleted for 30 days and can be restored from there."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deleteCategoryMessage(c.count), c.expected);
    EXPECT_EQ(restorableFromTrash(), "Deleted items stay in Recently Deleted for 30 days and can be restored from there.");
}
