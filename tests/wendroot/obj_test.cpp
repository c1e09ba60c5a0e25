// Counted objects, freeing, self references, delegates and usage counters.
#include <gtest/gtest.h>

#include <stdexcept>

#include "wendroot/obj.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

// These tests follow counted objects from obj__make to obj__freeandnil and check the counters that
// move with them. A small subclass supplies event handlers and a destroy override, so delegates
// and virtual freeing can be observed from outside. The object tests compare counters with values
// read beforehand, because the counters are shared by the whole process. The Track test instead
// resets them and works with absolute numbers, then resets them again at the end.
const int started = (win__apistart(), 0);

// Shared by every tsubject and never set back to zero, so a test must compare it with a value read
// just before the free.
int destroycalls = 0;

class tsubject : public tobjectex {
 public:
  const char* classname() const override { return "tsubject"; }
  int clicks = 0;
  void onclick(tobjectex*) { ++clicks; }
  void onfail(tobjectex*) { throw std::runtime_error("handler failed"); }
  int add(int a, int b) { return a + b + clicks; }
  void destroy() override {
    ++destroycalls;
    // The base destroy must still run after the counting, because an override replaces it rather
    // than adding to it.
    tobjectex::destroy();
  }
};

TEST(Obj, CountsOnlyTheExactClass) {
  (void)started;
  const int32_t base = track__count(track__objectex);
  // The tally of created objects does not fall on a free, unlike the live count, which must be
  // back at base by the end.
  const int32_t created = track__tally(track__objectex, true);
  tobjectex* a = obj__make<tobjectex>();
  tsubject* b = obj__make<tsubject>();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(track__count(track__objectex), base + 1);  // the subclass is not counted as objectex
  EXPECT_EQ(track__tally(track__objectex, true), created + 1);
  obj__freeandnil(a);
  obj__freeandnil(b);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(track__count(track__objectex), base);
}

TEST(Obj, FreeAndNilTwiceFreesOnceAndSparesTheSelfSlot) {
  tsubject* s = obj__make<tsubject>();
  tsubject* alias = s;
  obj__freeandnil(s);
  EXPECT_EQ(s, nullptr);
  EXPECT_TRUE(obj__freeandnil(s));  // nil: nothing
  (void)alias;

  // Freeing through the self-reference slot must not write into the freed object (ASan watches).
  tobjectex* o = obj__make<tobjectex>();
  tobjectex*& slot = obj__selfref(o);
  EXPECT_EQ(&slot, &o->selfref);
  EXPECT_EQ(slot, o);
  EXPECT_TRUE(obj__freeandnil(slot));

  // A null object still yields a usable reference, to a slot that holds null, so callers need no
  // check before reading it.
  tobjectex*& nilslot = obj__selfref(nullptr);
  EXPECT_EQ(nilslot, nullptr);
}

TEST(Obj, DelegatesCompareCallAndStayQuietWhenUnset) {
  tsubject* a = obj__make<tsubject>();
  tsubject* b = obj__make<tsubject>();
  tnotifyevent unset;
  EXPECT_FALSE(unset.assigned());
  unset(a);  // does nothing
  EXPECT_FALSE(obj__callnotify(a, unset));

  const auto ea = tnotifyevent::bind<&tsubject::onclick>(a);
  const auto ea2 = tnotifyevent::bind<&tsubject::onclick>(a);
  const auto eb = tnotifyevent::bind<&tsubject::onclick>(b);
  const auto efail = tnotifyevent::bind<&tsubject::onfail>(a);
  // Equality covers both the object and the method: the same pair bound twice is equal, and
  // changing either one makes the delegates differ.
  EXPECT_EQ(ea, ea2);
  EXPECT_NE(ea, eb);
  EXPECT_NE(ea, efail);
  EXPECT_NE(ea, unset);

  // The first argument is only the sender handed to the handler. The bound object a receives the
  // click, and b stays at 0.
  EXPECT_TRUE(obj__callnotify(b, ea));
  EXPECT_EQ(a->clicks, 1);
  EXPECT_EQ(b->clicks, 0);
  // The handler's exception is caught inside obj__callnotify, so false can mean an unset event or
  // a handler that threw.
  EXPECT_FALSE(obj__callnotify(a, efail));  // swallowed

  tdelegate<int(int, int)> sum = tdelegate<int(int, int)>::bind<&tsubject::add>(a);
  // The earlier click left a->clicks at 1, so the sum is 2 + 3 + 1 = 6.
  EXPECT_EQ(sum(2, 3), 6);
  sum.clear();
  // A cleared delegate with a return type gives the zero value of that type instead of calling
  // anything.
  EXPECT_EQ(sum(2, 3), 0);

  obj__freeandnil(a);
  obj__freeandnil(b);
}

TEST(Obj, FreeingRunsTheOverriddenDestroyChain) {
  tsubject* s = obj__make<tsubject>();
  tobjectex* asbase = s;
  const int before = destroycalls;
  obj__freeandnil(asbase);  // freed through a base-class variable
  EXPECT_EQ(destroycalls, before + 1);
  EXPECT_EQ(asbase, nullptr);
}

TEST(Track, ChangesClampTotalsAndRanges) {
  track__reset();
  track__add(37, 900);  // clamped to 500
  EXPECT_EQ(track__count(37), 500);
  EXPECT_EQ(track__tally(37, true), 500);
  // Freeing lowers the live count, 500 - 3 = 497, and adds 3 to a separate freed tally. The
  // created tally stays at 500.
  track__add(37, -3);
  EXPECT_EQ(track__count(37), 497);
  EXPECT_EQ(track__tally(37, false), 3);
  EXPECT_EQ(track__lastcreated(), 37);
  EXPECT_EQ(track__lastfreed(), 37);
  EXPECT_EQ(track__count(32), 497);  // the core total
  EXPECT_EQ(track__count(36), 497);

  track__add(110, 4);  // a GUI kind moves the GUI total
  EXPECT_EQ(track__count(33), 4);
  EXPECT_EQ(track__count(98), 4);
  // 497 from kind 37 plus 4 from kind 110.
  EXPECT_EQ(track__grandtotal(), 501);
  track__add(20, 7);  // an event counter: not in the grand total
  EXPECT_EQ(track__grandtotal(), 501);
  EXPECT_EQ(track__count(20), 7);

  // Indexes outside the table are ignored on writing and read as 0, so the grand total does not
  // move.
  track__add(200, 5);
  track__add(-1, 5);
  EXPECT_EQ(track__count(200), 0);
  EXPECT_EQ(track__count(-1), 0);
  EXPECT_EQ(track__grandtotal(), 501);

  // Rows 36 and 98 moved along with other kinds above and have no tally of their own, so they give
  // -1, as does an index outside the table. Row 129 is a real kind with nothing created yet, hence
  // 0.
  const struct {
    int32_t index;
    int32_t tally;
  } tallies[] = {{36, -1}, {98, -1}, {200, -1}, {37, 500}, {129, 0}};
  for (const auto& t : tallies) EXPECT_EQ(track__tally(t.index, true), t.tally) << t.index;

  std::string name;
  track__rowname(39, name);
  EXPECT_EQ(name, "str8");
  track__rowname(66, name);
  EXPECT_EQ(name, "str9");
  track__rowname(34, name);
  EXPECT_EQ(name, "");
  track__rowname(129, name);
  EXPECT_EQ(name, "other");
  // Valid rows run from 0 to 129.
  EXPECT_EQ(track__rowcount(), 130);
  track__reset();
}

}  // namespace
