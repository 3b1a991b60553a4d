#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace quillmark {

class SnippetEntity;

// Another snippet whose abbreviation collides with the one being typed. The engine expands the
// first record whose abbreviation ends the typed text, so of two equal abbreviations, or of two
// where one begins with the other, one can never be reached. The check only warns.
struct AbbreviationConflict {
    enum class Kind { duplicate, prefixConflict };

    Kind kind;
    SnippetEntity* other;

    // The collision that a walk of `snippets` from the most recently updated on meets first: the
    // colliding snippet updated last, and of several updated at the same moment the one first in
    // `snippets` (so a list already in that order is walked as it stands, and the store's own
    // order needs no sorting). Passes over `self` and snippets without a non-blank abbreviation.
    // Both keys are trimmed of spaces and tabs (never line breaks) and compared in whole
    // user-perceived characters, canonically equivalent forms counting as equal, case-sensitively.
    static std::optional<AbbreviationConflict> find(const QString& typed, const std::vector<SnippetEntity*>& snippets,
                                                    const SnippetEntity* self = nullptr);

    // The warning row's text: the other snippet's display title, or its abbreviation as stored.
    QString text() const;
    // The name of the row's symbol.
    QString symbolName() const;

    friend bool operator==(const AbbreviationConflict&, const AbbreviationConflict&) = default;
};

} // namespace quillmark
