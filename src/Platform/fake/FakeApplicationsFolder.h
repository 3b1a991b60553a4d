#pragma once

#include "Platform/ApplicationsFolder.h"

#include <QStringList>

namespace quillmark {

// An applications folder that copies nothing: it records what it was asked to put in, and
// answers `failure` when one is set.
class FakeApplicationsFolder final : public ApplicationsFolder {
public:
    QString path() const override { return folder; }
    std::optional<QString> installFile(const QString& source, const QString& name) override;
    std::optional<QString> installFolder(const std::vector<File>& files, const QString& name) override;
    bool create() override;

    QString folder = QStringLiteral("/home/ada/Applications");
    std::optional<QString> failure;
    // "file <source> as <name>", "folder of <n> as <name>", "create", in order.
    QStringList calls;
};

} // namespace quillmark
