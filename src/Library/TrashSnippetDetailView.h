#pragma once

#include "Library/TrashDetailView.h"
#include "RichText/AttributedText.h"

#include <optional>

class QLabel;

namespace quillmark {

class PlainTextDisplay;
class RichTextPreview;
class SnippetEntity;

// One trashed snippet: its title, abbreviation, when it was deleted and how many days it has
// left, and its body (a rich body as read-only rich text, else the plain text).
class TrashSnippetDetailView final : public TrashDetailView {
    Q_OBJECT
public:
    TrashSnippetDetailView(SnippetEntity* snippet, PersistenceController& persistence, const Clock& clock,
                           QWidget* parent = nullptr);

    SnippetEntity* snippet() const { return m_snippet; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* abbreviationLabel() const { return m_abbreviation; }
    // The rich preview while the body is shown as rich text, else none.
    RichTextPreview* richPreview() const { return m_richPreview; }
    PlainTextDisplay* plainBody() const { return m_plainBody; }
    bool isShowingRichBody() const;

protected:
    void refresh() override;

private:
    void showBody();

    SnippetEntity* m_snippet;
    QLabel* m_title;
    QLabel* m_abbreviation;
    QWidget* m_plainArea;
    PlainTextDisplay* m_plainBody;
    RichTextPreview* m_richPreview = nullptr;
    std::optional<AttributedText> m_shownRich;
};

} // namespace quillmark
