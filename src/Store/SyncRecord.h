#pragma once

#include "Store/HybridLogicalClock.h"
#include "Store/ObjectID.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <utility>
#include <vector>

namespace quillmark {

// One write of one device to one stored object: new values for some of its fields, all made at
// `clock`, or — when `deleted` — its tombstone, after which nothing may bring the object back.
struct SyncRecord {
    EntityKind entity = EntityKind::Snippet;
    QUuid id;
    HlcTimestamp clock;
    bool deleted = false;
    // Field index (SyncSchema::fields) and its value in canonical form, already type-checked.
    std::vector<std::pair<int, QJsonValue>> fields;
};

// What one device file holds: its writer, its sequence number and its records. A snapshot holds
// everything its writer knew up to its sequence number, so it stands in for all earlier batches.
struct SyncBatch {
    QString device;
    qint64 sequence = 0;
    std::vector<SyncRecord> records;
    // What reading the file did to fit what a snippet can carry (Foundation/SnippetLimits), as a
    // restore does: snippets whose abbreviation could never be typed are left out, bodies too
    // large are shortened.
    int snippetsLeftOut = 0;
    int bodiesShortened = 0;
};

} // namespace quillmark
