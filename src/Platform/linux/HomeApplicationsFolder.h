#pragma once

#include "Platform/ApplicationsFolder.h"

namespace quillmark {

// ~/Applications, the per-user folder of programs that image-based programs are kept in. A copy is
// made beside its final name and renamed into place; a folder that replaces an older one is
// swapped with it in one step.
class HomeApplicationsFolder final : public ApplicationsFolder {
public:
    explicit HomeApplicationsFolder(QString path);

    // ~/Applications
    static QString standardPath();

    QString path() const override { return m_path; }
    std::optional<QString> installFile(const QString& source, const QString& name) override;
    std::optional<QString> installFolder(const std::vector<File>& files, const QString& name) override;
    bool create() override;

private:
    QString m_path;
};

} // namespace quillmark
