#include "Store/SnippetEntity.h"

#include "Foundation/Logging.h"
#include "Foundation/Clock.h"
#include "Foundation/TextHelpers.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "Store/CategoryEntity.h"
#include "Store/StoreValues.h"
#include "Store/ViewContext.h"

#include <QStringList>

QUILLMARK_LOGGING_CATEGORY(lcSnippetEntity, "quillmark.store.snippet")

namespace quillmark {

const QStringList& SnippetEntity::storedAttributeNames()
{
    static const QStringList names = {
        QStringLiteral("abbreviation"), QStringLiteral("codeLanguage"),    QStringLiteral("createdAt"),
        QStringLiteral("expandedText"), QStringLiteral("expandedTextRTF"), QStringLiteral("id"),
        QStringLiteral("isCodeSnippet"), QStringLiteral("isRichText"),     QStringLiteral("title"),
        QStringLiteral("trashedAt"),    QStringLiteral("updatedAt"),
    };
    return names;
}

void SnippetEntity::setAbbreviation(std::optional<QString> value)
{
    m_abbreviation = std::move(value);
    didChange(Abbreviation);
}

void SnippetEntity::setCodeLanguage(std::optional<QString> value)
{
    m_codeLanguage = std::move(value);
    didChange(CodeLanguage);
}

void SnippetEntity::setCreatedAt(std::optional<QDateTime> value)
{
    m_createdAt = std::move(value);
    didChange(CreatedAt);
}

void SnippetEntity::setExpandedText(std::optional<QString> value)
{
    m_expandedText = std::move(value);
    didChange(ExpandedText);
}

void SnippetEntity::setExpandedTextRTF(std::optional<QByteArray> value)
{
    m_expandedTextRTF = std::move(value);
    didChange(ExpandedTextRTF);
}

void SnippetEntity::setId(std::optional<QUuid> value)
{
    m_id = std::move(value);
    didChange(Id);
}

void SnippetEntity::setIsCodeSnippet(bool value)
{
    m_isCodeSnippet = value;
    didChange(IsCodeSnippet);
}

void SnippetEntity::setIsRichText(bool value)
{
    m_isRichText = value;
    didChange(IsRichText);
}

void SnippetEntity::setTitle(std::optional<QString> value)
{
    m_title = std::move(value);
    didChange(Title);
}

void SnippetEntity::setTrashedAt(std::optional<QDateTime> value)
{
    m_trashedAt = std::move(value);
    didChange(TrashedAt);
}

void SnippetEntity::setUpdatedAt(std::optional<QDateTime> value)
{
    m_updatedAt = std::move(value);
    didChange(UpdatedAt);
}

void SnippetEntity::setCategory(CategoryEntity* category)
{
    if (category && (category->isDeleted() || category->managedObjectContext() != managedObjectContext())) {
        // A deleted category, or one of another context, cannot hold the snippet: its row would
        // point nowhere.
        qCWarning(lcSnippetEntity) << "ignoring a category that is deleted or of another context";
        category = nullptr;
    }
    CategoryEntity* previous = m_category;
    if (previous != category) {
        m_category = category;
        if (previous) {
            std::erase(previous->m_snippets, this);
            previous->didChange(CategoryEntity::Snippets);
        }
        if (category) {
            category->m_snippets.push_back(this);
            category->didChange(CategoryEntity::Snippets);
        }
    }
    didChange(Category);
}

QString SnippetEntity::displayTitle() const
{
    if (m_title && !m_title->isEmpty())
        return *m_title;
    const QString body = TextHelpers::graphemePrefix(m_expandedText.value_or(QString()), 40);
    if (!body.isEmpty())
        return body;
    return QStringLiteral("Untitled Snippet");
}

std::optional<AttributedText> SnippetEntity::attributedText() const
{
    if (!m_expandedTextRTF)
        return std::nullopt;
    std::optional<AttributedText> text = RtfReader::read(*m_expandedTextRTF);
    // Bytes that arrive by restore or from another device may carry neutral colours: clean on read.
    if (text && !text->isEmpty())
        stripNeutralColors(*text);
    return text;
}

void SnippetEntity::setRichText(const AttributedText& text)
{
    AttributedText cleaned = text;
    if (!cleaned.isEmpty())
        stripNeutralColors(cleaned);
    setExpandedText(cleaned.string());
    const QByteArray rtf = RtfWriter::write(cleaned);
    setExpandedTextRTF(rtf.isEmpty() ? std::nullopt : std::optional<QByteArray>(rtf));
    const Clock* clock = managedObjectContext() ? &managedObjectContext()->clock() : nullptr;
    setUpdatedAt(clock ? clock->now() : QDateTime::currentDateTimeUtc());
}

StoreValue SnippetEntity::storedValue(int attributeIndex) const
{
    using namespace storevalues;
    switch (attributeIndex) {
    case Abbreviation: return from(m_abbreviation);
    case CodeLanguage: return from(m_codeLanguage);
    case CreatedAt: return from(m_createdAt);
    case ExpandedText: return from(m_expandedText);
    case ExpandedTextRTF: return from(m_expandedTextRTF);
    case Id: return from(m_id);
    case IsCodeSnippet: return from(m_isCodeSnippet);
    case IsRichText: return from(m_isRichText);
    case Title: return from(m_title);
    case TrashedAt: return from(m_trashedAt);
    case UpdatedAt: return from(m_updatedAt);
    default: return {};
    }
}

void SnippetEntity::setStoredValue(int attributeIndex, const StoreValue& value)
{
    using namespace storevalues;
    switch (attributeIndex) {
    case Abbreviation: m_abbreviation = toText(value); break;
    case CodeLanguage: m_codeLanguage = toText(value); break;
    case CreatedAt: m_createdAt = toDate(value); break;
    case ExpandedText: m_expandedText = toText(value); break;
    case ExpandedTextRTF: m_expandedTextRTF = toBytes(value); break;
    case Id: m_id = toUuid(value); break;
    case IsCodeSnippet: m_isCodeSnippet = toInteger(value) != 0; break;
    case IsRichText: m_isRichText = toInteger(value) != 0; break;
    case Title: m_title = toText(value); break;
    case TrashedAt: m_trashedAt = toDate(value); break;
    case UpdatedAt: m_updatedAt = toDate(value); break;
    default: break;
    }
}

} // namespace quillmark
