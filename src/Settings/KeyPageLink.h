#pragma once

#include "AI/AIProvider.h"

#include <QLabel>
#include <QUrl>

#include <functional>

namespace quillmark {

// The link to a provider's API-key page beside a key field, in the caption font and the accent
// colour; hidden for providers without such a page. A click opens the page through `openUrl`.
class KeyPageLink final : public QLabel {
    Q_OBJECT
public:
    KeyPageLink(std::function<void(const QUrl&)> openUrl, QWidget* parent = nullptr);

    // Shows `title` as the link to `provider`'s page, or hides the link when it has none.
    void setProvider(AIProvider provider, const QString& title);
    QUrl page() const { return m_page; }

private:
    std::function<void(const QUrl&)> m_openUrl;
    QUrl m_page;
};

} // namespace quillmark
