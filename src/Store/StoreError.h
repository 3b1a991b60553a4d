#pragma once

#include <QMetaType>
#include <QString>

#include <utility>
#include <vector>

namespace quillmark {

// An error as the store and its mirror report it: a domain, a code within it, a text for the
// user and, for a partial failure of the mirror, the errors of the single items keyed by the
// item's identifier.
class StoreError {
public:
    // Failures of the local store (opening, saving).
    static inline const QString storeDomain = QStringLiteral("QuillmarkStoreErrorDomain");
    // Failures reported by the cloud mirror; the codes are CloudErrorCode.
    static inline const QString cloudDomain = QStringLiteral("CKErrorDomain");

    enum StoreCode {
        storeUnavailable = 1, // the store file could not be opened or is held by another instance
        saveFailed = 2,
    };

    StoreError() = default;
    StoreError(QString domain, int code, QString localizedDescription)
        : m_domain(std::move(domain)), m_code(code), m_localizedDescription(std::move(localizedDescription))
    {
    }

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    // The user-facing text.
    const QString& localizedDescription() const { return m_localizedDescription; }
    // The textual description written to logs: domain, code and the user-facing text.
    QString description() const;

    bool isCloudError() const { return m_domain == cloudDomain; }

    using ItemError = std::pair<QString, StoreError>;
    const std::vector<ItemError>& partialErrorsByItemID() const { return m_itemErrors; }
    StoreError& addItemError(QString itemID, StoreError error)
    {
        m_itemErrors.emplace_back(std::move(itemID), std::move(error));
        return *this;
    }

    bool operator==(const StoreError& other) const;

private:
    QString m_domain;
    int m_code = 0;
    QString m_localizedDescription;
    std::vector<ItemError> m_itemErrors;
};

// Codes of the cloud error domain, numbered as the mirror reports them.
enum class CloudErrorCode : int {
    internalError = 1,
    partialFailure = 2,
    networkUnavailable = 3,
    networkFailure = 4,
    notAuthenticated = 9,
    invalidArguments = 12,
    serverRecordChanged = 14,
    changeTokenExpired = 21,
    quotaExceeded = 25,
    zoneNotFound = 26,
};

} // namespace quillmark

Q_DECLARE_METATYPE(quillmark::StoreError)
