#pragma once

#include <QString>

#include <compare>
#include <optional>
#include <vector>

namespace quillmark {

// A version number as releases are named: dotted decimal components ("1.10.2"), optionally
// followed by a pre-release mark of letters and a number ("1.3.0b23", "2.0-beta.2", "2.1rc1").
// Components compare as numbers, so 1.10 is newer than 1.9; missing components count as zero
// (1.2 equals 1.2.0); a pre-release comes before its release.
class SoftwareVersion {
public:
    // None for anything that is not such a version.
    static std::optional<SoftwareVersion> parse(const QString& text);

    bool isPreRelease() const { return !m_preReleaseTag.isEmpty(); }

    friend std::strong_ordering operator<=>(const SoftwareVersion& a, const SoftwareVersion& b);
    friend bool operator==(const SoftwareVersion& a, const SoftwareVersion& b) { return (a <=> b) == 0; }

private:
    std::vector<quint64> m_components; // without trailing zeros
    QString m_preReleaseTag;           // lower case; empty for a release
    quint64 m_preReleaseNumber = 0;
};

} // namespace quillmark
