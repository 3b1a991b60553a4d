#pragma once

#include "Store/FetchRequest.h"
#include "Store/ViewContext.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace quillmark {

// The signal half of LiveFetch (templates cannot declare signals).
class LiveFetchBase : public QObject {
    Q_OBJECT
public:
    explicit LiveFetchBase(ViewContext* context, QObject* parent = nullptr);

    ViewContext* context() const { return m_context; }

signals:
    // After the fetch ran again because the context changed (a local edit, save, delete, refresh
    // or merged import) or the request was replaced. `membershipChanged` is false when the same
    // objects came back in the same order, whose values may still have changed.
    void resultsChanged(bool membershipChanged);

protected:
    virtual bool refetch() = 0; // true when the results' membership or order changed
    void rerun();

private:
    QPointer<ViewContext> m_context;
};

// A fetch that follows its context: the results are re-fetched once per event-loop turn in which
// the context changed, for the lists of the library window.
template <class Entity>
class LiveFetch final : public LiveFetchBase {
public:
    LiveFetch(ViewContext* context, FetchRequest<Entity> request, QObject* parent = nullptr)
        : LiveFetchBase(context, parent), m_request(std::move(request))
    {
        refetch();
    }

    const std::vector<Entity*>& results() const { return m_results; }
    const FetchRequest<Entity>& request() const { return m_request; }
    void setRequest(FetchRequest<Entity> request)
    {
        m_request = std::move(request);
        rerun();
    }

protected:
    bool refetch() override
    {
        if (!context())
            return false;
        std::vector<Entity*> results = context()->fetch(m_request);
        const bool changed = results != m_results;
        m_results = std::move(results);
        return changed;
    }

private:
    FetchRequest<Entity> m_request;
    std::vector<Entity*> m_results;
};

} // namespace quillmark
