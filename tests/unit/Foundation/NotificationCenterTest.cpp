#include "Foundation/NotificationCenter.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using quillmark::NotificationCenter;

TEST(NotificationCenter, DeliversSynchronouslyInRegistrationOrderByName)
{
    NotificationCenter center;
    QObject context;
    QStringList calls;
    center.addObserver(QStringLiteral("a"), &context, [&] { calls << QStringLiteral("first"); });
    center.addObserver(QStringLiteral("b"), &context, [&] { calls << QStringLiteral("other"); });
    center.addObserver(QStringLiteral("a"), &context, [&] { calls << QStringLiteral("second"); });
    center.post(QStringLiteral("a"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(NotificationCenter, ObserverDiesWithItsContext)
{
    NotificationCenter center;
    int calls = 0;
    auto context = std::make_unique<QObject>();
    center.addObserver(QStringLiteral("n"), context.get(), [&] { ++calls; });
    center.post(QStringLiteral("n"));
    context.reset();
    center.post(QStringLiteral("n"));
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, HandlersMayRemoveObserversAndDestroyContextsWhileDelivering)
{
    NotificationCenter center;
    auto doomed = std::make_unique<QObject>();
    QObject keeper;
    int doomedCalls = 0;
    int selfRemovingCalls = 0;
    NotificationCenter::Token self = 0;
    self = center.addObserver(QStringLiteral("n"), &keeper, [&] {
        ++selfRemovingCalls;
        center.removeObserver(self);
        doomed.reset();
    });
    center.addObserver(QStringLiteral("n"), doomed.get(), [&] { ++doomedCalls; });
    center.post(QStringLiteral("n"));
    center.post(QStringLiteral("n"));
    EXPECT_EQ(selfRemovingCalls, 1);
    EXPECT_EQ(doomedCalls, 0);
}
