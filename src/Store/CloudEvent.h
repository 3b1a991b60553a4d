#pragma once

#include "Store/StoreError.h"

#include <QDateTime>
#include <QMetaType>

#include <optional>

namespace quillmark {

// One setup, import or export of the cloud mirror as it reports it: the type as the mirror numbers
// it (0 setup, 1 import, 2 export; any other number is another type), the end date once the work
// has finished, and the error it finished with, if any.
struct CloudEvent {
    enum Type : int { setup = 0, import = 1, exportType = 2 };

    int type = setup;
    std::optional<QDateTime> endDate;
    std::optional<StoreError> error;

    // The key under which the mirror's event-changed notification carries the event.
    static inline const QString userInfoKey = QStringLiteral("event");
};

} // namespace quillmark

Q_DECLARE_METATYPE(quillmark::CloudEvent)
