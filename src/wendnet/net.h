// The network unit's bookkeeping: connection slots, address entries, the socket-layer flag and an
// in-memory log with a periodic flush. Nothing in this program opens a socket or creates the log;
// the unit's live work is its start, stop, information answer and the loop's log calls.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/obj.h"

class tdynamicinteger;
class tstr8;

constexpr int32_t net__slotcount = 4000;
constexpr int32_t net__entrycount = 10001;  // numbered -1 .. 9,999

// An object a slot owns; told when its slot closes.
class tnetowner : public tobjectex {
 public:
  const char* classname() const override { return "tnetowner"; }
  virtual void onnetclose(int32_t /*slot*/) {}
};

// The connection slot.
struct tnetwork {
  uint8_t inuse = 0;
  int32_t slot = -1;
  int32_t value1 = 0, value2 = 0;
  int32_t sock = -1;
  int32_t value3 = -1;
  uint8_t flag1 = 0, flag2 = 0;
  uint8_t address[34] = {};  // the first 16 bytes (a socket address) are cleared on every close
  uint8_t flag3 = 0, flag4 = 0;
  tobjectex* owner = nullptr;
  uint8_t flag5 = 0, flag6 = 0, flag7 = 0;
  std::string text;
  uint8_t flag8 = 0;
};

// The address entry.
struct tnetentry {
  uint8_t flag;
  int32_t value1, value2;
  char field[41];
  int32_t values[11];
  int32_t resetminute;
  uint8_t flag2;
};

void net__start();
void net__stop();
bool net__started();
// Tests only: stops the unit if it runs and forgets everything, as at process start.
void net__testreset();
void net__unitinfo(const std::string& key, std::string& value);
void net__cleanup();
void net__closeall();
bool net__close(int32_t slot, bool closesocket);
bool net__closeex(int32_t slot, bool closesocket, void (*callback)(int32_t slot));
void net__clearslot(tnetwork& slot);
bool net__clearentry(int32_t index);

// Slots and entries by number (nullptr outside the range).
tnetwork* net__slot(int32_t slot);
tnetentry* net__entry(int32_t index);
int32_t net__usedslots();
bool net__socketlayer();
void net__setsocketlayer(bool on);
// The optional socket-to-slot list (taken over; freed at stop).
void net__setsocketlist(tdynamicinteger* list);
tdynamicinteger* net__socketlist();

// The log.
bool net__logtick();
bool net__logflush();
tstr8* net__logbuffer();
void net__setlogfolder(const std::string& folder);
void net__setlogname(const std::string& name);

// What the log flush asks of the units above: the storage sub-folder (made as needed, with a
// trailing "\"), and appending bytes at a file's end. Defaults: no folder, nothing written.
struct net__hooks {
  bool (*storagefolder)(const std::string& name, std::string& folder) = nullptr;
  bool (*appendfile)(const std::string& path, const std::string& data) = nullptr;
};
void net__sethooks(const net__hooks& hooks);
