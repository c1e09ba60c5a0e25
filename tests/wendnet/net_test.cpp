// The network unit: start and stop once, the information answer, slot closing with its callback,
// socket list and owner, and log calls that find no log (no folder made, nothing written).
#include <gtest/gtest.h>

#include "platform/core/testing.h"
#include "wendnet/net.h"
#include "wendroot/clock.h"
#include "wendroot/list.h"
#include "wendroot/str.h"
#include "wendwin/testing.h"
#include "wendwin/wendwin.h"

namespace {

int g_folderasks = 0, g_writes = 0;
bool storagefolder(const std::string&, std::string& folder) {
  ++g_folderasks;
  folder = "C:\\store\\logs\\";
  return true;
}
std::string g_written, g_path;
bool appendfile(const std::string& path, const std::string& data) {
  ++g_writes;
  g_path = path;
  g_written += data;
  return true;
}

struct owner : tnetowner {
  static inline int closes = 0, lastslot = -2;
  const char* classname() const override { return "owner"; }
  void onnetclose(int32_t slot) override {
    ++closes;
    lastslot = slot;
  }
};

int g_callbacks = 0;
void closeinside(int32_t slot) {
  ++g_callbacks;
  net__slot(slot)->inuse = 0;
}
void lookonly(int32_t) { ++g_callbacks; }

// Each test starts from a unit as at process start, with the doubles' counts at zero.
struct Net : ::testing::Test {
  void SetUp() override {
    net__testreset();
    g_folderasks = g_writes = g_callbacks = 0;
    g_written.clear();
    g_path.clear();
    owner::closes = 0;
    owner::lastslot = -2;
  }
};

TEST_F(Net, StartStopAndAnswer) {
  win__apistart();
  net__sethooks(net__hooks{&storagefolder, &appendfile});
  const int64_t wsa = win__slotcalls(280);
  net__start();
  net__start();
  EXPECT_TRUE(net__started());
  EXPECT_EQ(net__slot(0)->slot, -1);
  EXPECT_EQ(net__slot(3999)->sock, -1);
  EXPECT_EQ(net__slot(4000), nullptr);
  EXPECT_NE(net__entry(-1), nullptr);
  EXPECT_NE(net__entry(9999), nullptr);
  EXPECT_EQ(net__entry(10000), nullptr);
  EXPECT_EQ(net__entry(5)->resetminute, time__uptimeminutes());
  EXPECT_TRUE(net__clearentry(-2));  // ignored, still true
  struct row {
    const char* key;
    const char* want;
  } rows[] = {{"wendnet.ver", "4.00.960"}, {"WENDNET.Date", "20nov2026"}, {"wendnet.name", "Network"},
              {"wendnet.x", ""},           {"wendnetver", ""},             {"wendzip.ver", ""}};
  for (const auto& r : rows) {
    std::string v = "old";
    net__unitinfo(r.key, v);
    EXPECT_EQ(v, r.want) << r.key;
  }
  // No log exists: the loop's calls do nothing.
  EXPECT_TRUE(net__logtick());
  EXPECT_TRUE(net__logflush());
  EXPECT_EQ(g_folderasks, 0);
  EXPECT_EQ(g_writes, 0);

  // Slots: a close needs a slot in use with its own number.
  EXPECT_FALSE(net__close(7, true));
  tnetwork* s = net__slot(7);
  s->inuse = 1;
  s->slot = 7;
  s->sock = 3;
  s->text = "peer";
  s->address[0] = 9;
  s->address[20] = 9;
  auto* o = obj__make<owner>();
  s->owner = o;
  tdynamicinteger* list = obj__make<tdynamicinteger>();
  list->setitem(5, 0);
  list->setitem(3, 7);
  net__setsocketlist(list);
  EXPECT_TRUE(net__closeex(7, false, &lookonly));
  EXPECT_EQ(g_callbacks, 1);
  EXPECT_EQ(s->inuse, 0);
  EXPECT_EQ(s->slot, -1);
  EXPECT_EQ(s->sock, -1);
  EXPECT_EQ(s->text, "");
  EXPECT_EQ(s->address[0], 0);
  EXPECT_EQ(s->address[20], 9);  // only the socket address part is cleared
  EXPECT_EQ(list->value[3], 0);
  EXPECT_EQ(owner::closes, 1);
  EXPECT_EQ(owner::lastslot, 7);
  // A callback that closes the slot itself ends the close.
  s->inuse = 1;
  s->slot = 7;
  s->sock = 4;
  EXPECT_TRUE(net__closeex(7, true, &closeinside));
  EXPECT_EQ(s->sock, 4);
  EXPECT_EQ(owner::closes, 1);
  // A wrong own number is refused.
  s->inuse = 1;
  s->slot = 4000;
  EXPECT_FALSE(net__close(7, false));
  s->slot = 7;

  net__stop();
  net__stop();
  EXPECT_FALSE(net__started());
  EXPECT_EQ(s->inuse, 0);
  EXPECT_EQ(s->owner, nullptr);  // owned objects are freed
  EXPECT_EQ(net__socketlist(), nullptr);
  EXPECT_EQ(win__slotcalls(280), wsa);  // the socket layer never ran
  EXPECT_EQ(g_folderasks, 0);
}

}  // namespace
