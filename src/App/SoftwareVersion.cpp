#include "App/SoftwareVersion.h"

#include <QRegularExpression>

namespace quillmark {

namespace {

// At most nine digits per number keep every component far from overflowing.
const QRegularExpression& versionPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\A[vV]?([0-9]{1,9}(?:\.[0-9]{1,9})*)(?:[-.]?([A-Za-z]{1,16})(?:\.?([0-9]{1,9}))?)?\z)"));
    return pattern;
}

} // namespace

std::optional<SoftwareVersion> SoftwareVersion::parse(const QString& text)
{
    const QRegularExpressionMatch match = versionPattern().match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    SoftwareVersion version;
    for (const QString& component : match.captured(1).split(u'.'))
        version.m_components.push_back(component.toULongLong());
    while (!version.m_components.empty() && version.m_components.back() == 0)
        version.m_components.pop_back();
    version.m_preReleaseTag = match.captured(2).toLower();
    version.m_preReleaseNumber = match.captured(3).toULongLong();
    return version;
}

std::strong_ordering operator<=>(const SoftwareVersion& a, const SoftwareVersion& b)
{
    const std::size_t count = std::max(a.m_components.size(), b.m_components.size());
    for (std::size_t i = 0; i < count; ++i) {
        const quint64 x = i < a.m_components.size() ? a.m_components[i] : 0;
        const quint64 y = i < b.m_components.size() ? b.m_components[i] : 0;
        if (x != y)
            return x <=> y;
    }
    if (a.isPreRelease() != b.isPreRelease())
        return a.isPreRelease() ? std::strong_ordering::less : std::strong_ordering::greater;
    if (const int tags = a.m_preReleaseTag.compare(b.m_preReleaseTag); tags != 0)
        return tags < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.m_preReleaseNumber <=> b.m_preReleaseNumber;
}

} // namespace quillmark
