/*
 * Checks deferred deletion: marking a linked object only queues it, and Collect deletes it later.
 * Marking twice queues it once, and an object destroyed in the meantime leaves the queue.
 */
#include "GSRoot/GarbageCollector.hpp"

#include <gtest/gtest.h>

#include "GSRoot/EventObserver.hpp"

namespace {

// Counts destructor runs through an outside pointer, because the object itself is gone by the time
// the test looks.
struct Window : GS::DisposableObject, GS::EventObserver {
  explicit Window(int* deaths) : deaths_(deaths) {}
  ~Window() override { ++*deaths_; }
  int* deaths_;
};

TEST(GarbageCollector, DeletesMarkedObjectsOnceAtCollect) {
  GS::GarbageCollector gc;
  int deaths = 0;
  auto* a = new Window(&deaths);
  auto* b = new Window(&deaths);
  a->LinkToGarbageCollector(&gc);
  b->LinkToGarbageCollector(&gc);
  a->MarkAsDisposable();
  a->MarkAsDisposable();
  EXPECT_EQ(deaths, 0) << "never deleted while its own code runs";
  EXPECT_EQ(gc.PendingCount(), 1u);
  gc.Collect();
  EXPECT_EQ(deaths, 1);
  b->MarkAsDisposable();
  delete b;  // destroyed otherwise before the collector came round
  EXPECT_EQ(gc.PendingCount(), 0u);
  gc.Collect();
  EXPECT_EQ(deaths, 2);

  Window unlinked(&deaths);
  unlinked.MarkAsDisposable();  // no collector: nothing happens
}

}  // namespace
