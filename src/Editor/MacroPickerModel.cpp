#include "Editor/MacroPickerModel.h"

#include "Foundation/TextHelpers.h"

#include <algorithm>

namespace quillmark::MacroPickerModel {

namespace {

QString query(const QString& fieldText)
{
    return TextHelpers::trimmedSpaces(withoutClosingBraces(fieldText)).toLower();
}

} // namespace

QString withoutClosingBraces(const QString& text)
{
    QString result = text;
    result.remove(QLatin1Char('}'));
    return result;
}

QString fillInMacro(const QString& label)
{
    const QString trimmed = TextHelpers::trimmedSpaces(withoutClosingBraces(label));
    return QStringLiteral("{fill:") + (trimmed.isEmpty() ? QStringLiteral("Value") : trimmed) + QLatin1Char('}');
}

std::optional<QString> nestedSnippetMacro(const QString& abbreviation)
{
    const QString trimmed = TextHelpers::trimmedSpaces(withoutClosingBraces(abbreviation));
    if (trimmed.isEmpty())
        return std::nullopt;
    return QStringLiteral("{snippet:") + trimmed + QLatin1Char('}');
}

bool exactMatch(const QString& fieldText, const QStringList& abbreviations)
{
    const QString q = query(fieldText);
    if (q.isEmpty())
        return false;
    return std::any_of(abbreviations.begin(), abbreviations.end(), [&](const QString& a) { return a.toLower() == q; });
}

QStringList suggestions(const QString& fieldText, const QStringList& abbreviations)
{
    const QString q = query(fieldText);
    if (q.isEmpty())
        return {};
    struct Candidate {
        QList<uint> scalars;
        QString abbreviation;
    };
    std::vector<Candidate> kept;
    for (const QString& abbreviation : abbreviations) {
        if (!abbreviation.isEmpty() && abbreviation.toLower().contains(q))
            kept.push_back({TextHelpers::nfc(abbreviation).toUcs4(), abbreviation});
    }
    // Compared as scalar values: UTF-16 order would put characters beyond U+FFFF before U+E000.
    std::stable_sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        return std::lexicographical_compare(a.scalars.begin(), a.scalars.end(), b.scalars.begin(), b.scalars.end());
    });
    QStringList result;
    for (std::size_t i = 0; i < kept.size() && result.size() < kMaximumSuggestions; ++i)
        result << kept[i].abbreviation;
    return result;
}

} // namespace quillmark::MacroPickerModel
