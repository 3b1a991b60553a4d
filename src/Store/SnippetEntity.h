#pragma once

#include "Store/FetchRequest.h"
#include "Store/ManagedObject.h"
#include "RichText/AttributedText.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillmark {

class CategoryEntity;

// One snippet: the abbreviation the user types, its body in plain or rich text, an optional
// category and timestamps. Created with ViewContext::insertSnippet (its creator sets every
// attribute). Each write changes only the object in the context; nothing is stored until a save.
class SnippetEntity final : public ManagedObject {
    Q_OBJECT
public:
    static constexpr EntityKind kind = EntityKind::Snippet;
    static QString entityName() { return QStringLiteral("SnippetEntity"); }

    // Attribute indexes, in the order the model declares them; Category is the relationship.
    enum Attribute {
        Abbreviation, CodeLanguage, CreatedAt, ExpandedText, ExpandedTextRTF, Id, IsCodeSnippet,
        IsRichText, Title, TrashedAt, UpdatedAt, StoredAttributeCount, Category = StoredAttributeCount
    };
    static const QStringList& storedAttributeNames();

    const std::optional<QString>& abbreviation() const { return m_abbreviation; }
    void setAbbreviation(std::optional<QString> value);
    const std::optional<QString>& codeLanguage() const { return m_codeLanguage; }
    void setCodeLanguage(std::optional<QString> value);
    const std::optional<QDateTime>& createdAt() const { return m_createdAt; }
    void setCreatedAt(std::optional<QDateTime> value);
    const std::optional<QString>& expandedText() const { return m_expandedText; }
    void setExpandedText(std::optional<QString> value);
    const std::optional<QByteArray>& expandedTextRTF() const { return m_expandedTextRTF; }
    void setExpandedTextRTF(std::optional<QByteArray> value);
    const std::optional<QUuid>& id() const { return m_id; }
    void setId(std::optional<QUuid> value);
    bool isCodeSnippet() const { return m_isCodeSnippet; }
    void setIsCodeSnippet(bool value);
    bool isRichText() const { return m_isRichText; }
    void setIsRichText(bool value);
    const std::optional<QString>& title() const { return m_title; }
    void setTitle(std::optional<QString> value);
    const std::optional<QDateTime>& trashedAt() const { return m_trashedAt; }
    void setTrashedAt(std::optional<QDateTime> value);
    const std::optional<QDateTime>& updatedAt() const { return m_updatedAt; }
    void setUpdatedAt(std::optional<QDateTime> value);

    // The snippet's category, or none. Setting it also moves the snippet between the categories'
    // `snippets` at once.
    CategoryEntity* category() const { return m_category; }
    void setCategory(CategoryEntity* category);

    // The title when it is not empty (unchanged, blanks included); otherwise the first 40
    // user-perceived characters of the body when that is not empty; otherwise "Untitled Snippet".
    QString displayTitle() const;

    // The rich body read from expandedTextRTF, with its neutral text colours removed; none when
    // there are no bytes or they are not RTF. An RTF document without text gives an empty text.
    std::optional<AttributedText> attributedText() const;
    // Sets expandedText to the plain string and expandedTextRTF to the RTF of the text with its
    // neutral colours removed (absent when no RTF could be written), and updatedAt to now. Sets
    // neither isRichText nor saves.
    void setRichText(const AttributedText& text);

    // No predicate, no sort.
    static FetchRequest<SnippetEntity> fetchRequest() { return {}; }

protected:
    StoreValue storedValue(int attributeIndex) const override;
    void setStoredValue(int attributeIndex, const StoreValue& value) override;

private:
    friend class ViewContext;
    friend class CategoryEntity;
    SnippetEntity(ViewContext* context, ObjectID objectID) : ManagedObject(context, objectID) {}

    std::optional<QString> m_abbreviation;
    std::optional<QString> m_codeLanguage;
    std::optional<QDateTime> m_createdAt;
    std::optional<QString> m_expandedText;
    std::optional<QByteArray> m_expandedTextRTF;
    std::optional<QUuid> m_id;
    bool m_isCodeSnippet = false;
    bool m_isRichText = false;
    std::optional<QString> m_title;
    std::optional<QDateTime> m_trashedAt;
    std::optional<QDateTime> m_updatedAt;
    CategoryEntity* m_category = nullptr;
};

} // namespace quillmark
