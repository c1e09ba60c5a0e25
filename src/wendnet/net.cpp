/*
 * Keeps the bookkeeping for network connections: slots, address entries, a socket list and a
 * buffered log, all in one state object reached through one accessor. Closing is the central path:
 * net__stop leads through net__cleanup and net__closeall to net__closeex, which resets a slot and
 * tells its owner. Start and stop each act once, and a stopped unit starts again only after its
 * state is replaced. Log text leaves memory through the append hook, called by net__logflush,
 * which net__logtick triggers by size or time.
 */
#include "wendnet/net.h"

#include <cstring>
#include <memory>

#include "wendroot/clock.h"
#include "wendroot/list.h"
#include "wendroot/str8.h"
#include "wendroot/txt.h"
#include "wendwin/wendwin.h"

namespace {

struct netstate {
  bool started = false;
  bool stopped = false;
  // The slot and address tables (1.5 MB together) are made on first use: a program that never
  // touches the network keeps neither. A fresh table is in the state the unit's start leaves.
  std::unique_ptr<tnetwork[]> slotlist;
  std::unique_ptr<tnetentry[]> entrylist;
  int32_t startminute = 0;
  bool socketlayer = false;
  int32_t used = 0;
  tdynamicinteger* socketlist = nullptr;
  tstr8* log = nullptr;
  int64_t flushtime = 0;
  std::string logfolder;
  std::string logname;
  net__hooks hooks;
};

netstate& ns() {
  static std::unique_ptr<netstate> s = std::make_unique<netstate>();
  return *s;
}

tnetwork* slots() {
  auto& s = ns();
  if (!s.slotlist) s.slotlist.reset(new tnetwork[net__slotcount]);
  return s.slotlist.get();
}

tnetentry* entries() {
  auto& s = ns();
  if (!s.entrylist) {
    // The parentheses zero the entries. The struct has no initialisers of its own, so without them
    // the fields would hold indeterminate values.
    s.entrylist.reset(new tnetentry[net__entrycount]());
    // A table made after the start takes the start's minute, as if it had been there to be stamped
    // then.
    if (s.started)
      for (int32_t i = 0; i < net__entrycount; ++i) s.entrylist[i].resetminute = s.startminute;
  }
  return s.entrylist.get();
}

// The cast gives null for an owner of another class, which is then simply not told.
void notify(tobjectex* owner, int32_t slot) {
  if (auto* o = dynamic_cast<tnetowner*>(owner)) o->onnetclose(slot);
}

}  // namespace

void net__clearslot(tnetwork& s) {
  s.inuse = 0;
  s.slot = -1;
  s.value1 = s.value2 = 0;
  s.sock = -1;
  s.value3 = -1;
  s.flag1 = s.flag2 = 0;
  std::memset(s.address, 0, sizeof s.address);
  s.flag3 = s.flag4 = 0;
  // The pointer is dropped, not freed, so whoever still needs the object released must do that
  // first.
  s.owner = nullptr;
  s.flag5 = s.flag6 = s.flag7 = 0;
  s.text.clear();
  s.flag8 = 0;
}

bool net__clearentry(int32_t index) {
  // Entry -1 sits at array index 0 and entry 9,999 at index 10,000. A number outside that range
  // changes nothing and still answers true.
  if (index < -1 || index > net__entrycount - 2) return true;
  tnetentry& e = entries()[index + 1];
  std::memset(&e, 0, sizeof e);
  e.resetminute = time__uptimeminutes();
  return true;
}

void net__start() {
  auto& s = ns();
  if (s.started) return;
  s.started = true;
  try {
    s.startminute = time__uptimeminutes();
    if (s.slotlist)
      for (int32_t i = 0; i < net__slotcount; ++i) net__clearslot(s.slotlist[i]);
    if (s.entrylist)
      for (int32_t i = -1; i < net__entrycount - 1; ++i) net__clearentry(i);
  } catch (...) {
  }
}

void net__stop() {
  auto& s = ns();
  if (!s.started || s.stopped) return;
  // The started flag stays set beside this one, so a later net__start returns at its first test.
  s.stopped = true;
  try {
    // Slots are closed before the socket list is freed, because net__closeex writes to that list.
    net__cleanup();
    obj__freeandnil(s.socketlist);
    obj__freeandnil(s.log);
  } catch (...) {
  }
}

bool net__started() { return ns().started && !ns().stopped; }

void net__testreset() {
  net__stop();
  // A fresh state overwrites the raw list and log pointers without freeing them, which is why the
  // stop runs first.
  ns() = netstate{};
}

void net__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  const std::string k = txt__lower(key);
  if (k.compare(0, 8, "wendnet.") != 0) return;
  const std::string rest = k.substr(8);
  if (rest == "ver")
    value = "4.00.960";
  else if (rest == "date")
    value = "20nov2026";
  else if (rest == "name")
    value = "Network";
}

void net__cleanup() {
  auto& s = ns();
  if (s.socketlayer) {
    s.socketlayer = false;
    win____WSACleanup();
  }
  net__closeall();
}

void net__closeall() {
  auto& s = ns();
  bool failed = false;
  for (int32_t i = 0; s.slotlist && i < net__slotcount; ++i) {
    try {
      // The close tells the owner while it is still alive; only then is it freed. Swapping the two
      // lines would lose that call.
      if (s.slotlist[i].inuse) net__close(i, true);
      if (s.slotlist[i].owner) obj__freeandnil(s.slotlist[i].owner);
    } catch (...) {
      failed = true;
    }
  }
  if (!failed) s.used = 0;
}

bool net__close(int32_t slot, bool closesocket) { return net__closeex(slot, closesocket, nullptr); }

bool net__closeex(int32_t slot, bool closesocket, void (*callback)(int32_t slot)) {
  try {
    if (slot < 0 || slot >= net__slotcount) return false;
    auto& s = ns();
    tnetwork& n = slots()[slot];
    if (!n.inuse || n.slot < 0 || n.slot >= net__slotcount) return false;
    if (callback) {
      // The callback sees the slot still in use and may close it itself. The test after it then
      // ends here, so the slot is not closed or counted down twice.
      callback(slot);
      if (!n.inuse) return true;
    }
    // Cleared before the socket and owner are touched, so a nested close of this slot from the
    // owner's onnetclose answers false.
    n.inuse = 0;
    const int32_t sock = n.sock;
    if (sock != -1 && s.socketlist && sock >= 0 && sock < s.socketlist->count) s.socketlist->setitem(sock, 0);
    if (closesocket && sock != -1) win____closesocket((SOCKET)(uint32_t)sock);
    n.slot = -1;
    n.sock = -1;
    n.value1 = n.value2 = 0;
    std::memset(n.address, 0, 16);
    n.text.clear();
    if (s.used > 0) --s.used;
    if (n.owner) notify(n.owner, slot);
    return true;
  } catch (...) {
    return false;
  }
}

tnetwork* net__slot(int32_t slot) {
  if (slot < 0 || slot >= net__slotcount) return nullptr;
  return &slots()[slot];
}

tnetentry* net__entry(int32_t index) {
  if (index < -1 || index > net__entrycount - 2) return nullptr;
  return &entries()[index + 1];
}

int32_t net__usedslots() { return ns().used; }
bool net__socketlayer() { return ns().socketlayer; }
void net__setsocketlayer(bool on) { ns().socketlayer = on; }

void net__setsocketlist(tdynamicinteger* list) {
  auto& s = ns();
  if (s.socketlist != list) obj__freeandnil(s.socketlist);
  s.socketlist = list;
}
tdynamicinteger* net__socketlist() { return ns().socketlist; }

tstr8* net__logbuffer() { return ns().log; }
void net__setlogfolder(const std::string& folder) { ns().logfolder = folder; }
void net__setlogname(const std::string& name) { ns().logname = name; }
void net__sethooks(const net__hooks& hooks) { ns().hooks = hooks; }

bool net__logtick() {
  auto& s = ns();
  try {
    // The due time begins at 0, so the first tick that finds a log flushes at once.
    if (s.log && (s.log->len64() >= 500000 || time__due(s.flushtime))) net__logflush();
  } catch (...) {
  }
  return true;
}

bool net__logflush() {
  auto& s = ns();
  try {
    if (!s.log || s.log->len64() <= 0) return true;
    std::string folder = s.logfolder;
    if (folder.empty() && s.hooks.storagefolder) s.hooks.storagefolder("logs", folder);
    if (folder.empty() || s.logname.empty()) return true;
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    // The text is dropped only after the hook reports success. After a failure both text and due
    // time stay as they are, so a later tick tries again.
    if (s.hooks.appendfile && s.hooks.appendfile(folder + s.logname, s.log->text())) {
      s.log->setlen(0);
      time__setdue(s.flushtime, 5000);
    }
  } catch (...) {
  }
  return true;
}
